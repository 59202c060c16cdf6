// Controls around the feed: the sessions list, tabs, attachments, pasting a link over a word,
// and the narrow-panel guard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat, sleep } from './chat-helpers.mjs';

test('sessions list and tabs', async () => {
  await withChat(async (app, c) => {
    const ago = (h) => new Date(Date.now() - h * 3600000).toISOString();
    await app.host.send({ type: 'sessions', items: [
      { id: 's1', title: 'Лендинг', updatedAt: ago(2), messages: 4, current: true },
      { id: 's2', title: 'Магазин', updatedAt: ago(72), messages: 9 },
      { id: 's3', title: 'Логотип', updatedAt: ago(1) },
    ] });
    await c.settle();
    const rows = `[...document.querySelectorAll('#sItems > *')].map((e) => e.textContent)`;
    assert.deepEqual(await app.chat.eval(rows), ['Сегодня', '✓Лендинг✕', 'Последние 7 дней', '✓Магазин✕', 'Сегодня', '✓Логотип✕']);
    assert.equal(await app.chat.eval(`document.body.querySelector('#body').classList.contains('showList')`), true);
    assert.equal(await app.chat.eval(`document.activeElement.id`), 'sSearch');
    await app.page.type('ЛО');
    assert.deepEqual(await app.chat.eval(rows), ['Сегодня', '✓Логотип✕']);
    await app.chat.eval(`(document.querySelector('.s-del').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'deleteSession'), { type: 'deleteSession', id: 's3' });
    assert.deepEqual(await app.chat.eval(rows), ['Ничего не нашлось']);
    await app.chat.eval(`(document.getElementById('sSearch').value = '', document.getElementById('sSearch').dispatchEvent(new Event('input')), 1)`);
    await app.chat.eval(`(document.querySelectorAll('.s-row')[1].click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'openSession'), { type: 'openSession', id: 's2' });
    assert.equal(await app.chat.eval(`document.getElementById('body').classList.contains('showList')`), false);

    await app.host.send({ type: 'tabs', items: [{ id: 'a', title: 'Первая' }, { id: 'b', title: 'Вторая' }], active: 'b' });
    await c.settle();
    await app.chat.eval(`(document.querySelector('.tab .tab-x').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'closeTab'), { type: 'closeTab', id: 'a' });
    await app.chat.eval(`(document.querySelector('.tab .tab-name').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'switchTab'), { type: 'switchTab', id: 'a' });
    assert.equal(c.sent('switchTab').length + c.sent('closeTab').length, 2, 'the close mark sends nothing else');
  });
});

test('attachments, a link pasted over a word, and sending only an attachment', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'attached', text: 'screen.PNG', id: 'f1' });
    await app.host.send({ type: 'attached', text: '◎ кнопка «Купить»', kind: 'element', focus: true });
    await c.settle();
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('#files .att')].map((a) => [a.className, a.textContent])`),
      [['att att-image', 'screen.PNG×'], ['att att-element', 'кнопка «Купить»']]);
    assert.equal(await app.chat.eval(`document.getElementById('inp').dataset.hint`), 'Что поправить в выбранном элементе?');
    assert.equal(await app.chat.eval(`document.getElementById('send').disabled`), false);
    await c.focus();
    await c.key('Enter');
    assert.equal((await app.host.waitFor((m) => m.type === 'send')).text, 'Посмотри на вложение');
    await app.chat.eval(`(document.querySelector('.att-x').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'detach'), { type: 'detach', id: 'f1' });
    await app.host.send({ type: 'clearAttachments' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.getElementById('files').children.length`), 0);
    assert.equal(await app.chat.eval(`document.getElementById('send').disabled`), true);

    // Select "сайт" and paste an address: the word becomes a link, sent as a Markdown link.
    await c.focus();
    await app.page.type('Сделай как сайт тут');
    const paste = (text) => app.chat.eval(`(() => {
      const data = new DataTransfer();
      data.setData('text/plain', ${JSON.stringify(text)});
      document.getElementById('inp').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      return 1;
    })()`);
    await app.chat.eval(`(() => {
      const node = document.getElementById('inp').firstChild;
      const at = node.data.indexOf('сайт');
      getSelection().setBaseAndExtent(node, at, node, at + 4);
      return 1;
    })()`);
    await paste(' https://example.com/ ');
    assert.equal(await app.chat.eval(`document.querySelector('#inp a').getAttribute('href')`), 'https://example.com/');
    await paste('\nи ещё\nстрока');
    await c.key('Enter');
    const sent = await app.host.waitFor((m) => m.type === 'send' && m.text.startsWith('Сделай'));
    assert.equal(sent.text, 'Сделай как [сайт](https://example.com/)\nи ещё\nстрока тут');
  });
});

test('a narrow panel asks for its width once every 3 seconds and covers itself below 220 px', async () => {
  await withChat(async (app, c) => {
    const width = (px) => app.page.eval(`(document.getElementById('chat').style.width = '${px}px', document.getElementById('chat').style.flex = 'none', 1)`);
    await width(390);
    const ask = await app.host.waitFor((m) => m.type === 'tooNarrow');
    assert.equal(ask.width, 390);
    await width(300);
    await sleep(500);
    await width(380);
    await sleep(500);
    assert.equal(c.sent('tooNarrow').length, 1);
    assert.equal(await app.chat.eval(`document.getElementById('tight').hidden`), true);
    await width(200);
    await app.chat.waitFor(`!document.getElementById('tight').hidden`);
    assert.equal(await app.chat.eval(`getComputedStyle(document.getElementById('composer')).display`), 'none');
    await width(700);
    await app.chat.waitFor(`document.getElementById('tight').hidden`);
  });
});

test('context menu exchange with the window, error log, returned input and message actions', async () => {
  await withChat(async (app, c) => {
    await app.page.eval(`(window.envelopes = [], addEventListener('message', (e) => e.data && e.data.__zezodo && e.data.__zezodo !== 'toHost' && envelopes.push(e.data)), 1)`);
    await app.host.send({ type: 'user', text: 'Поправь шапку' });
    await app.host.send({ type: 'final', text: 'Вот так:\n\n```css\nh1 { color: red; }\n```' });
    await c.settle();
    const rightClick = async (selector) => {
      const where = `(() => {
        const frame = document.getElementById('chat').getBoundingClientRect();
        const r = document.getElementById('chat').contentDocument.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
        return { x: frame.x + r.x + 5, y: frame.y + r.y + r.height / 2 };
      })()`;
      // The feed may still be scrolling to its bottom: aim once the element stands still.
      let at = await app.page.eval(where);
      for (let i = 0; i < 40; i += 1) {
        await new Promise((r) => setTimeout(r, 50));
        const now = await app.page.eval(where);
        if (now.x === at.x && now.y === at.y) break;
        at = now;
      }
      for (const type of ['mousePressed', 'mouseReleased']) {
        await app.cdp.Input.dispatchMouseEvent({ type, x: at.x, y: at.y, button: 'right', clickCount: 1 });
      }
    };
    await rightClick('.cb-code');
    const menu = await app.page.waitFor(`envelopes.find((e) => e.__zezodo === 'menu')`);
    assert.deepEqual({ ...menu, x: 0, y: 0 }, { __zezodo: 'menu', x: 0, y: 0, selection: '', path: '', code: 'h1 { color: red; }' });
    await app.page.eval('(envelopes.length = 0, 1)');
    await rightClick('#inp');
    await c.settle();
    assert.deepEqual(await app.page.eval(`envelopes.filter((e) => e.__zezodo === 'menu')`), [], 'the composer keeps its own menu');

    // While the window's menu is open, Escape only closes it; the running turn goes on.
    await app.host.send({ type: 'busy', on: true });
    await app.page.eval(`(document.getElementById('chat').contentWindow.postMessage({ __zezodo: 'menuState', open: true }, '*'), 1)`);
    await c.settle();
    await c.focus();
    await c.key('Escape');
    await app.page.waitFor(`envelopes.some((e) => e.__zezodo === 'menuClose' && e.why === 'esc')`);
    await c.settle();
    assert.equal(c.sent('stop').length, 0);
    await app.page.eval(`(document.getElementById('chat').contentWindow.postMessage({ __zezodo: 'menuState', open: false }, '*'), 1)`);
    await c.settle();
    await c.key('Escape');
    await app.host.waitFor((m) => m.type === 'stop');

    await app.chat.eval(`(setTimeout(() => { throw new Error('проверка журнала'); }), 1)`);
    const logged = await app.host.waitFor((m) => m.type === 'shell.log' && m.text.includes('проверка журнала'));
    assert.match(logged.text, /^чат: .*проверка журнала :\d+$/);
    await app.chat.eval(`(Promise.reject(new Error('x'.repeat(3000))), 1)`);
    const rejected = await app.host.waitFor((m) => m.type === 'shell.log' && m.text.startsWith('чат (обещание): '));
    assert.equal(rejected.text.length, 2000);

    // A task the host could not deliver comes back, but never over what the user typed.
    await app.host.send({ type: 'restoreInput', text: 'вернулось' });
    await c.settle();
    assert.equal(await c.field(), 'вернулось');
    await app.host.send({ type: 'restoreInput', text: 'снова' });
    await c.settle();
    assert.equal(await c.field(), 'вернулось');

    // Shift+Tab moves to the next permission mode.
    await c.focus();
    await c.key('Tab', ['Shift']);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'mode.set'), { type: 'mode.set', permissionMode: 'acceptEdits' });

    // A user message copies itself and goes back into the composer for editing.
    await app.chat.eval(`(document.getElementById('inp').replaceChildren(), document.querySelector('.umeta button').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'copy'), { type: 'copy', text: 'Поправь шапку' });
    await app.chat.eval(`(document.querySelectorAll('.umeta button')[1].click(), 1)`);
    assert.equal(await c.field(), 'Поправь шапку');
  });
});
