// Model and host text is untrusted: whatever arrives renders as text, runs nothing, loads
// nothing, and links open only through the host. Messages from any window but the chat's parent
// never reach the chat.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chat-helpers.mjs';

const PIXEL = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';
const RUN = "window.top.__pwned=1";
const HOSTILE = [
  `<img src=x onerror="${RUN}">`,
  `<script>${RUN}</script>`,
  '[клик](javascript:alert(1)) и [клик2](javascript:void)',
  '![кот](http://127.0.0.1:9/evil-image.png)',
  `<a href="javascript:${RUN}">a</a> <iframe src="http://127.0.0.1:9/evil-frame"></iframe>`,
  '`<b onmouseover=x>код</b>`',
  '```html\n<script>alert(1)</script>\n<img src=http://127.0.0.1:9/evil-code.png>\n```',
  '```\nнезакрытый <svg onload=x>',
  `[x](https://a.ru/"onmouseover="${RUN})`,
  `<style>body{background:url(http://127.0.0.1:9/evil-style.png)}</style>`,
  'x'.repeat(50000),
].join('\n\n');

test('hostile text renders as text everywhere and loads nothing', async () => {
  await withChat(async (app, c) => {
    const send = (m) => app.host.send(m);
    await send({ type: 'user', text: HOSTILE, files: [{ kind: 'image', name: '<img src=x onerror=1>', url: PIXEL }],
      attach: { title: '<b>t</b>', text: HOSTILE } });
    await send({ type: 'busy', on: true });
    await send({ type: 'route', text: `<img src=x onerror="${RUN}"> · <script>x</script>` });
    await send({ type: 'reasoning', text: HOSTILE });
    await send({ type: 'step', tool: '<img src=x onerror=1>', args: { path: `<img src=x onerror="${RUN}">` } });
    await send({ type: 'stepOut', text: `<script>${RUN}</script>\n` });
    await send({ type: 'stepDone', ok: false, text: HOSTILE, diff: '+<img src=x onerror=1>' });
    await send({ type: 'step', tool: 'run_command', args: { command: `<img src=x onerror="${RUN}">`, why: '<b>почему</b>' } });
    await send({ type: 'stepDone', ok: true, text: '' });
    for (let i = 0; i < HOSTILE.length; i += 997) await send({ type: 'delta', text: HOSTILE.slice(i, i + 997) });
    await c.settle();
    await send({ type: 'final', text: HOSTILE });
    await send({ type: 'thought', text: HOSTILE });
    await send({ type: 'note', text: HOSTILE });
    await send({ type: '<img src=x onerror=1>', text: HOSTILE });
    await send({ type: 'image', url: 'javascript:alert(1)', path: '<b>p</b>', prompt: '<img src=x>', aspect: '1:1;x' });
    await send({ type: 'tabs', items: [{ id: '<b>', title: `<img src=x onerror="${RUN}">` }], active: '' });
    await send({ type: 'queue', items: [{ id: 1, text: `<img src=x onerror="${RUN}">` }] });
    await send({ type: 'workspace', path: '/p', name: '<img src=x>', short: '<b>', items: [{ name: '<i>x</i>', path: '/p' }] });
    await send({ type: 'attached', text: '<img src=x onerror=1>.png', id: 'a1' });
    await send({ type: 'sessions', items: [{ id: 's', title: '<img src=x onerror=1>', updatedAt: 'never', messages: '<b>' }] });
    await send({ type: 'busy', on: false });
    await c.settle();

    const report = await app.chat.eval(`(() => {
      const bad = [];
      for (const el of document.querySelectorAll('*')) {
        for (const a of el.attributes) if (/^on/i.test(a.name)) bad.push(el.tagName + ' ' + a.name);
        if (/^(SCRIPT|IFRAME|OBJECT|EMBED|STYLE|LINK|BASE|META)$/.test(el.tagName) && !el.closest('head')) bad.push(el.tagName);
        if (el.tagName === 'A' && el.hasAttribute('href') && !el.closest('#inp')) bad.push('href ' + el.getAttribute('href'));
        if (el.tagName === 'IMG' && !['${PIXEL}', 'javascript:alert(1)'].includes(el.getAttribute('src'))) bad.push('img ' + el.getAttribute('src'));
      }
      return { bad, pwned: window.top.__pwned === 1,
        loaded: performance.getEntriesByType('resource').map((r) => r.name).filter((n) => n.includes('evil')),
        feedText: document.getElementById('log').textContent.includes('<script>') };
    })()`);
    assert.deepEqual(report.bad, []);
    assert.equal(report.pwned, false);
    assert.deepEqual(report.loaded, []);
    assert.equal(report.feedText, true, 'markup shows as its text');
    assert.equal(await app.page.eval('window.__pwned === 1'), false);

    // Only web addresses are links, and they open through the host.
    const urls = await app.chat.eval(`[...document.querySelectorAll('#log .ln')].map((a) => a.dataset.url)`);
    assert.ok(urls.length > 0);
    assert.ok(urls.every((u) => /^https?:\/\//.test(u)), urls.join(' '));
    const where = await app.chat.eval('location.href');
    await app.chat.eval(`(document.querySelector('#log .ln').click(), 1)`);
    const open = await app.host.waitFor((m) => m.type === 'openUrl');
    assert.equal(open.url, urls[0]);
    assert.equal(await app.chat.eval('location.href'), where);
  });
});

test('messages from a window other than the parent are ignored', async () => {
  await withChat(async (app, c) => {
    await app.page.eval(`(() => { const f = document.createElement('iframe'); f.name = 'foreign'; f.style.display = 'none'; document.body.append(f); return 1; })()`);
    const { frameTree } = await app.cdp.Page.getFrameTree();
    const foreign = frameTree.childFrames.find((f) => f.frame.name === 'foreign').frame;
    const { executionContextId } = await app.cdp.Page.createIsolatedWorld({ frameId: foreign.id, worldName: 'foreign' });
    const post = (m) => app.cdp.Runtime.evaluate({ contextId: executionContextId,
      expression: `parent.document.getElementById('chat').contentWindow.postMessage(${JSON.stringify(m)}, '*')` });
    await post({ type: 'note', text: 'чужое' });
    await post({ type: 'reset' });
    await post({ __zezodo: 'menuState', open: true });
    // The same message from the parent arrives: the check above can fail.
    await app.page.eval(`(document.getElementById('chat').contentWindow.postMessage({ type: 'note', text: 'своё' }, '*'), 1)`);
    await c.settle();
    assert.deepEqual(await c.feed(), ['msg k-note: своё']);
    await app.host.send({ type: 'busy', on: true });
    await c.settle();
    await c.focus();
    await c.key('Escape');
    await app.host.waitFor((m) => m.type === 'stop');
  });
});

test('the chat view framed anywhere but as the window’s own chat frame stays blank and silent', async () => {
  await withChat(async (app, c) => {
    await app.page.eval(`(() => {
      window.__fromElsewhere = 0;
      const f = document.createElement('iframe');
      f.id = 'elsewhere';
      f.style.display = 'none';
      window.addEventListener('message', (e) => { if (e.source === f.contentWindow) window.__fromElsewhere += 1; });
      f.addEventListener('load', () => { window.__elsewhereLoaded = true; });
      f.src = 'chat.html';
      document.body.append(f);
      return 1;
    })()`);
    await app.page.waitFor(`window.__elsewhereLoaded === true`);
    const other = `document.getElementById('elsewhere').contentWindow`;
    await app.page.eval(`(${other}.postMessage({ type: 'note', text: 'чужое' }, '*'), 1)`);
    // The window's own chat answers the same in the meantime: the frame had time to speak.
    await app.page.eval(`(document.getElementById('chat').contentWindow.postMessage({ type: 'note', text: 'своё' }, '*'), 1)`);
    await c.settle();
    assert.deepEqual(await c.feed(), ['msg k-note: своё']);
    assert.equal(await app.page.eval(`${other}.document.body.childNodes.length`), 0);
    assert.equal(await app.page.eval(`window.__fromElsewhere`), 0, 'it sends the window nothing');
  });
});
