// The feed's own controls in the application: code blocks that copy and run, picture cards,
// rating, and following the bottom while the user does not scroll away.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat, sleep } from './chat-helpers.mjs';

test('code blocks copy and run through the host', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'final', text: 'Запустите:\n\n```console\n$ npm test\nok 1 passed\n```\n\n```bash\ntrue\n```' });
    await c.settle();
    await app.chat.eval(`(document.querySelector('.cb-copy').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'copy'), { type: 'copy', text: '$ npm test\nok 1 passed' });
    assert.equal(await app.chat.eval(`document.querySelector('.cb-copy').textContent`), 'Скопировано');

    await app.chat.eval(`(document.querySelector('.cb-run').click(), 1)`);
    const run = await app.host.waitFor((m) => m.type === 'runSnippet');
    assert.equal(run.command, 'npm test', 'a transcript runs only its "$ " lines');
    assert.match(run.id, /^r[0-9a-z]+\d+$/);
    assert.equal(await app.chat.eval(`document.querySelector('.cb-run').disabled`), true);
    await app.host.send({ type: 'snippetOut', id: 'someone-else', text: 'чужой вывод' });
    await app.host.send({ type: 'snippetOut', id: run.id, text: '\u001b[32m✓\u001b[0m 3 passed\n' });
    await app.host.send({ type: 'snippetDone', id: run.id, code: 0, secs: 0.42 });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.sn-out').textContent`), '✓ 3 passed\n');
    assert.equal(await app.chat.eval(`document.querySelector('.sn-text').textContent`), 'Готово · 0.4 с');
    assert.equal(await app.chat.eval(`document.querySelector('.sn').className`), 'sn ok');
    assert.equal(await app.chat.eval(`document.querySelector('.cb-run').textContent`), 'Ещё раз');

    // The other block runs as a whole, prints nothing, and its stop button stops it.
    await app.chat.eval(`(document.querySelectorAll('.cb-run')[1].click(), 1)`);
    const second = await app.host.waitFor((m) => m.type === 'runSnippet' && m.id !== run.id);
    assert.equal(second.command, 'true');
    await app.chat.eval(`(document.querySelectorAll('.sn')[1].querySelector('.sn-stop').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'snippetStop'), { type: 'snippetStop', id: second.id });
    await app.host.send({ type: 'snippetDone', id: second.id, code: 0, secs: 1 });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelectorAll('.sn')[1].querySelector('.sn-text').textContent`), 'Готово · 1.0 с · без вывода');
    assert.equal(await app.chat.eval(`document.querySelectorAll('.sn').length`), 2, 'each block has one output box');
  });
});

test('picture cards, rating with a comment, and a new conversation that opens on a kind', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'image', url: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=', path: 'images/hero.png', prompt: 'Кофейня утром', aspect: '16:9' });
    await app.host.send({ type: 'final', text: 'Ответ' });
    await c.settle();
    assert.equal(await app.chat.eval(`getComputedStyle(document.querySelector('.image-card img')).aspectRatio`), '16 / 9');
    await app.chat.eval(`(document.querySelector('.image-card .img-acts button:last-child').click(), 1)`);
    const again = await app.host.waitFor((m) => m.type === 'send');
    assert.deepEqual({ text: again.text, kind: again.kind }, { text: 'Кофейня утром', kind: 'image' });
    await app.chat.eval(`(document.querySelector('.image-card img').click(), 1)`);
    assert.equal((await app.host.waitFor((m) => m.type === 'shell.external')).url, 'data:image/gif;base64,R0lGODlhAQABAAAAACw=');

    await app.chat.eval(`(document.querySelector('.actions .down').click(), 1)`);
    assert.equal(await app.chat.eval(`document.activeElement.className`), 'rate-in');
    await app.page.type('не тот цвет  ');
    await c.key('Enter');
    const rate = await app.host.waitFor((m) => m.type === 'rate');
    assert.deepEqual([rate.rating, rate.comment, rate.text], ['down', 'не тот цвет', 'Ответ']);
    assert.equal(await app.chat.eval(`document.querySelector('.rate-thanks').textContent`), 'Спасибо — учтём в следующих ответах.');
    await app.chat.eval(`(document.querySelector('.actions .down').click(), document.querySelector('.actions .up').click(), 1)`);
    await app.host.waitFor((m) => m.type === 'rate' && m.rating === 'up');
    assert.equal(await app.chat.eval(`document.querySelector('.rate-box')`), null, 'up removes the open comment field');
    assert.equal(await app.chat.eval(`document.querySelector('.actions .down').classList.contains('on')`), false);

    // "Поставить на сайт" asks for a new conversation, which opens on the site kind with a task.
    await app.chat.eval(`(document.querySelector('.image-card .lime').click(), 1)`);
    await app.host.waitFor((m) => m.type === 'newTab');
    await app.host.send({ type: 'reset' });
    await c.settle();
    assert.equal(await c.field(), 'Поставь на сайт картинку images/hero.png — ');
    assert.equal(await app.chat.eval(`document.querySelector('#kindChip .kc-full').textContent`), 'Сайт или сервис');
  });
});

test('the feed follows new content until the user scrolls up', async () => {
  await withChat(async (app, c) => {
    for (let i = 0; i < 60; i += 1) await app.host.send({ type: 'note', text: `строка ${i}` });
    await c.settle();
    const distance = `(() => { const f = document.getElementById('log'); return f.scrollHeight - f.scrollTop - f.clientHeight; })()`;
    await app.chat.waitFor(`${distance} < 2`);
    const box = await app.page.eval(`(() => { const r = document.getElementById('chat').getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 3 }; })()`);
    await app.cdp.Input.dispatchMouseEvent({ type: 'mouseWheel', x: box.x, y: box.y, deltaX: 0, deltaY: -300 });
    const log = await app.host.waitFor((m) => m.type === 'shell.log' && m.text.startsWith('лента:'));
    assert.match(log.text, /^лента: перестала идти вниз — колесо вверх \(до низа \d+ px\)$/);
    await sleep(200);
    await app.host.send({ type: 'note', text: 'новое' });
    await c.settle();
    await sleep(200);
    assert.ok(await app.chat.eval(`${distance} > 100`), 'a new message does not pull the feed down');
    assert.equal(await app.chat.eval(`document.getElementById('toBottom').hidden`), false);
    await app.chat.eval(`(document.getElementById('toBottom').click(), 1)`);
    await app.chat.waitFor(`${distance} < 2`);
    await app.host.send({ type: 'note', text: 'ещё новее' });
    await c.settle();
    await app.chat.waitFor(`${distance} < 2`);
    assert.equal(await app.chat.eval(`document.getElementById('toBottom').hidden`), true);
  });
});
