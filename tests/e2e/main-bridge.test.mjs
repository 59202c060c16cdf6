// The window's switchboard in the application: start-up order, routing of host messages to the
// chat frame, the readiness queue, refusal of foreign envelopes, the host-exit notice, error
// reporting and the chat's context menu. The chat frame is a probe (main-probe.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startApp } from './harness.mjs';
import { buildDir, probePages, sleep, withModule } from './main-probe.mjs';

const got = 'window.got.map((g) => g.data)';

async function withApp(extra, run) {
  const pages = probePages(extra);
  const app = await startApp({ frontendDir: pages.dir, buildDir });
  try {
    await run(app);
  } finally {
    await app.close();
    pages.remove();
  }
}

// Waits until the window has handled everything the host sent before: shell.view is handled in
// order with the rest and names a conversation the test can read back.
async function settle(app, sid) {
  await app.host.send({ type: 'shell.view', sid });
  await app.page.waitFor(withModule('host-router.js', `m.currentViewSid() === ${JSON.stringify(sid)}`));
}

test('start-up order, routing by conversation, restore and side effects', async () => {
  await withApp('', async (app) => {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    const first = app.host.received.slice(0, 3);
    assert.deepEqual(first.map((m) => m.type), ['shell.log', 'shell.ready', 'shell.apps']);
    assert.match(first[0].text, /^окно: возможности — .*\binvoke\b/);
    const names = first[0].text.replace(/^окно: возможности — /, '').split(', ');
    assert.deepEqual(names, [...names].sort());

    await app.chat.waitFor("document.readyState === 'complete'");
    await app.page.eval(`(window.seen = [], ${withModule('hub.js',
      "(m.on('usage', (u) => seen.push(['usage', u.text])), m.on('file-written', (p) => seen.push(['file', p])), 1)")})`);

    const e = (text) => ({ kind: 'user', text });
    await app.host.send({ type: 'restore', sid: 'A', title: 'Т', entries: { 10: e('c'), 2: e('b'), 1: e('a'), 3: 'x' } });
    await app.host.send({ type: 'step', sid: 'B', tool: 'read_file' });
    await app.host.send({ type: 'step', sid: 'A', tool: 'read_file' });
    await app.host.send({ type: 'shell.somethingNew', sid: 'A' });
    await app.host.send({ type: 'report.result', ok: true });
    await app.host.send({ type: 'usage', text: '12%' });
    await app.host.send({ type: 'usage', text: '99%', sid: 'B' });
    await app.host.send({ type: 'stepDone', sid: 'A', tool: 'write_file', args: { path: 'src/a.js' } });
    await app.host.send({ type: 'stepDone', sid: 'A', tool: 'read_file', args: { path: 'src/b.js' } });
    await app.host.send({ type: 'delta', text: 'без sid' });
    await app.host.send({ type: 'reset' });
    await app.host.send({ type: 'delta', sid: 'A', text: 'после reset' });
    await app.host.send({ type: 'note', text: 'конец' });
    await app.chat.waitFor("window.got.some((g) => g.data.text === 'конец')");
    assert.deepEqual(await app.chat.eval(got), [
      { type: 'restore', sid: 'A', title: 'Т', entries: [e('a'), e('b'), e('c')] },
      { type: 'step', sid: 'A', tool: 'read_file' },
      { type: 'usage', text: '12%' },
      { type: 'stepDone', sid: 'A', tool: 'write_file', args: { path: 'src/a.js' } },
      { type: 'stepDone', sid: 'A', tool: 'read_file', args: { path: 'src/b.js' } },
      { type: 'delta', text: 'без sid' },
      { type: 'reset' },
      { type: 'note', text: 'конец' },
    ]);
    assert.deepEqual(await app.page.eval('window.seen'), [['usage', '12%'], ['file', 'src/a.js']]);

    // The same conversation again: with content in its feed it stays live and only scrolls. The
    // chat tells the window what its feed shows; the probe standing in for it says so here, and
    // the test waits until the window has heard it.
    const shows = async (on) => {
      await app.chat.eval(`(parent.postMessage({ __zezodo: 'thread', on: ${on} }, '*'), 1)`);
      await app.page.waitFor(withModule('chat-link.js', `m.chatHasThread() === ${on}`));
    };
    await settle(app, 'A');
    await app.chat.eval(`(() => {
      window.got.length = 0;
      const log = document.getElementById('log');
      log.style.cssText = 'height: 100px; overflow: auto';
      for (let i = 0; i < 50; i += 1) {
        const d = document.createElement('div'); d.className = 'msg'; d.textContent = i; log.appendChild(d);
      }
      log.scrollTop = 0;
      return 1;
    })()`);
    await shows(true);
    await app.host.send({ type: 'restore', sid: 'A', busy: true, entries: [e('a')] });
    await app.host.send({ type: 'restore', sid: 'A', entries: [e('a')] });
    await app.host.send({ type: 'note', text: 'после' });
    await app.chat.waitFor("window.got.some((g) => g.data.text === 'после')");
    // Each restore of the conversation on screen asks the chat to follow its feed to the end
    // (the chat's own scrolling is tested with the real chat).
    const toEnd = { __zezodo: 'scrollEnd' };
    assert.deepEqual(await app.chat.eval(got), [{ type: 'busy', on: true, sid: 'A' }, toEnd, toEnd, { type: 'note', text: 'после' }]);

    // Only the start tiles in the feed: the conversation is shown from its entries.
    await app.chat.eval(`(() => {
      window.got.length = 0;
      const log = document.getElementById('log');
      log.textContent = '';
      const start = document.createElement('div'); start.className = 'start'; log.appendChild(start);
      return 1;
    })()`);
    await shows(false);
    await app.host.send({ type: 'restore', sid: 'A', busy: false, entries: [e('a')] });
    await app.chat.waitFor('window.got.length > 0');
    assert.deepEqual(await app.chat.eval(got), [{ type: 'restore', sid: 'A', busy: false, entries: [e('a')] }]);
  });
});

test('the readiness queue and envelopes from other windows', async () => {
  const held = [];
  const leaked = [];
  const server = createServer((req, res) => {
    if (req.url === '/hold.png') held.push(res);
    else if (req.url.startsWith('/got')) {
      leaked.push(decodeURIComponent(req.url.slice(5)));
      res.end();
    } else if (req.url === '/chat') {
      // A foreign site shown in the chat frame: it reports whatever reaches it and tries to talk
      // to the host as if it were the chat.
      res.setHeader('content-type', 'text/html; charset=utf-8');
      res.end(`<script>
        addEventListener('message', (e) => { new Image().src = '/got?' + encodeURIComponent(JSON.stringify(e.data)); });
        parent.postMessage({ __zezodo: 'toHost', msg: { type: 'shell.log', text: 'чужое: сайт в рамке чата' } }, '*');
        </script>`);
    } else {
      res.setHeader('content-type', 'text/html; charset=utf-8');
      res.end(`<script>parent.postMessage({ __zezodo: 'toHost', msg: { type: 'shell.log', text: 'чужое: другой сайт' } }, '*');
        parent.postMessage({ __zezodo: 'menu', x: 1, y: 1, selection: 'чужое', path: '', code: '' }, '*');</script>`);
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  try {
    await withApp(`<img src="http://127.0.0.1:${port}/hold.png">`, async (app) => {
      await app.host.waitFor((m) => m.type === 'shell.apps');
      await app.chat.waitFor("typeof window.got === 'object'");
      await app.host.send({ type: 'reset' });
      await app.host.send({ type: 'note', text: '1' });
      await app.host.send({ type: 'note', text: '2' });
      await settle(app, 'q');
      await sleep(200);
      assert.equal(await app.chat.eval("document.readyState === 'complete'"), false, 'the chat is still loading');
      assert.deepEqual(await app.chat.eval(got), [], 'nothing is posted before the chat is ready');

      await app.chat.eval("toHost({ type: 'ready' })");
      await app.host.waitFor((m) => m.type === 'ready');
      await app.chat.waitFor('window.got.length === 3');
      assert.deepEqual(await app.chat.eval('window.got'), [
        { data: { type: 'reset' }, loaded: false },
        { data: { type: 'note', text: '1' }, loaded: false },
        { data: { type: 'note', text: '2' }, loaded: false },
      ]);
      await app.host.send({ type: 'note', text: '3' });
      await app.chat.waitFor('window.got.length === 4');
      for (const res of held) res.end();

      // Envelopes from any window but the chat frame are ignored.
      await app.page.eval(`(() => {
        const same = document.createElement('iframe');
        same.srcdoc = "<script>parent.postMessage({ __zezodo: 'toHost', msg: { type: 'shell.log', text: 'чужое: соседняя рамка' } }, '*')<\\/script>";
        document.body.appendChild(same);
        const other = document.createElement('iframe');
        other.src = 'http://127.0.0.1:${port}/page';
        document.body.appendChild(other);
        window.postMessage({ __zezodo: 'toHost', msg: { type: 'shell.log', text: 'чужое: само окно' } }, '*');
        return 1;
      })()`);
      await app.page.waitFor("document.querySelectorAll('body > iframe').length === 2");
      await sleep(1000);
      await app.chat.eval("toHost({ type: 'shell.log', text: 'своё' })");
      await app.host.waitFor((m) => m.text === 'своё');
      await sleep(300);
      assert.deepEqual(app.host.received.filter((m) => String(m.text).startsWith('чужое')), []);
      assert.equal(await app.page.eval("document.querySelectorAll('.menu').length"), 0);

      // Messages of the chat that the window keeps, and malformed ones.
      await app.chat.eval("(post({ __zezodo: 'toHost', msg: 'text' }), post({ __zezodo: 'toHost', msg: { text: 'no type' } }), post({ __zezodo: 'nope' }), post(null), 1)");
      await app.chat.eval("toHost({ type: 'newTab' })");
      await app.host.waitFor((m) => m.type === 'newTab');
      assert.equal(app.host.received.some((m) => m.text === 'no type'), false);

      // The chat frame navigated to a foreign site is neither listened to nor posted to.
      await app.page.eval(`(document.getElementById('chat').src = 'http://127.0.0.1:${port}/chat', 1)`);
      await app.page.waitFor("(() => { try { return !document.getElementById('chat').contentDocument; } catch { return true; } })()");
      await sleep(500);
      await app.host.send({ type: 'note', text: 'не для чужих' });
      await app.host.send({ type: 'hostExit' });
      await app.page.waitFor("!document.getElementById('pdfToast').hidden");
      await sleep(500);
      assert.deepEqual(leaked, []);
      assert.deepEqual(app.host.received.filter((m) => String(m.text).startsWith('чужое')), []);
    });
  } finally {
    server.close();
  }
});

test('host exit, error reporting and the chat context menu', async () => {
  await withApp('', async (app) => {
    await app.cdp.Emulation.setDeviceMetricsOverride({ width: 1400, height: 800, deviceScaleFactor: 1, mobile: false });
    await app.page.waitFor('innerWidth === 1400');
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.chat.waitFor("document.readyState === 'complete'");

    // Errors of the window reach the host's log, cut to 2000 characters.
    await app.page.eval("setTimeout(() => { throw new Error('проверка ошибки'); }), Promise.reject(new Error('проверка обещания')), 1");
    const thrown = await app.host.waitFor((m) => m.type === 'shell.log' && m.text.includes('проверка ошибки'));
    assert.match(thrown.text, /^окно: проверка ошибки @[^:]*:\d+$/);
    const rejected = await app.host.waitFor((m) => m.type === 'shell.log' && m.text.includes('проверка обещания'));
    assert.match(rejected.text, /^окно \(обещание\): Error: проверка обещания\n/);
    await app.page.eval(withModule('host-link.js', "m.logToHost('ж'.repeat(5000))"));
    const long = await app.host.waitFor((m) => m.type === 'shell.log' && m.text.startsWith('жжж'));
    assert.equal(long.text, 'ж'.repeat(2000));

    // The chat's right click: the menu follows what lay under the pointer.
    await app.chat.eval("(window.got.length = 0, post({ __zezodo: 'menu', x: 5, y: 5, selection: '', path: '', code: '' }), 1)");
    await app.chat.eval("toHost({ type: 'shell.log', text: 'после пустого меню' })");
    await app.host.waitFor((m) => m.text === 'после пустого меню');
    assert.equal(await app.page.eval("document.querySelectorAll('.menu').length"), 0);
    assert.deepEqual(await app.chat.eval(got), []);

    await app.chat.eval("post({ __zezodo: 'menu', x: 40, y: 30, selection: 'выбранное', path: '', code: 'ls' })");
    await app.page.waitFor("document.querySelector('.menu')");
    assert.deepEqual(await app.page.eval("[...document.querySelectorAll('.menu .mi-t')].map((e) => e.textContent)"),
      ['Скопировать', 'Добавить в чат']);
    const box = await app.page.eval("(() => { const c = document.getElementById('chat').getBoundingClientRect(); const m = document.querySelector('.menu').getBoundingClientRect(); return [m.left - c.left, m.top - c.top]; })()");
    assert.deepEqual(box, [40, 30]);
    await app.chat.waitFor('window.got.length === 1');
    assert.deepEqual(await app.chat.eval(got), [{ __zezodo: 'menuState', open: true }]);
    await app.chat.eval("post({ __zezodo: 'menuClose', why: 'blur' })");
    await sleep(200);
    assert.equal(await app.page.eval("document.querySelectorAll('.menu').length"), 1, 'blur while the window has focus keeps it');
    await app.page.click('.menu .mi:nth-child(2)');
    const attached = await app.host.waitFor((m) => m.type === 'shell.attachText');
    assert.deepEqual(attached, { type: 'shell.attachText', name: 'выделенный текст', content: 'выбранное' });
    await app.chat.waitFor('window.got.length === 2');
    assert.deepEqual(await app.chat.eval(got), [{ __zezodo: 'menuState', open: true }, { __zezodo: 'menuState', open: false }]);

    await app.host.send({ type: 'shell.projects', items: [], current: '/home/u/site' });
    await app.page.waitFor(withModule('project.js', "m.currentProject() === '/home/u/site'"));
    await app.chat.eval("post({ __zezodo: 'menu', x: 10, y: 10, selection: '', path: 'src/app.js', code: '' })");
    await app.page.waitFor("document.querySelector('.menu')");
    const labels = await app.page.eval("[...document.querySelectorAll('.menu .mi-t')].map((e) => e.textContent)");
    assert.deepEqual(labels.slice(0, 2), ['Открыть в редакторе', 'Добавить в чат']);
    await app.page.key({ key: 'ArrowDown', code: 'ArrowDown' });
    await app.page.key({ key: 'ArrowDown', code: 'ArrowDown' });
    await app.page.key({ key: 'Enter', code: 'Enter' });
    const paths = await app.host.waitFor((m) => m.type === 'shell.attachPaths');
    assert.deepEqual(paths.paths, ['/home/u/site/src/app.js']);
    await app.chat.eval("post({ __zezodo: 'menu', x: 10, y: 10, selection: 'x', path: '', code: '' })");
    await app.page.waitFor("document.querySelector('.menu')");
    await app.chat.eval("post({ __zezodo: 'menuClose', why: 'scroll' })");
    await app.page.waitFor("!document.querySelector('.menu')");

    // The host ends: the chat stops showing work, the notice stays with one relaunch button.
    await app.chat.eval('(window.got.length = 0, 1)');
    await app.host.send({ type: 'hostExit' });
    await app.host.send({ type: 'hostExit' });
    await app.page.waitFor("!document.getElementById('pdfToast').hidden");
    await settle(app, 'z');
    assert.equal(await app.page.eval("document.querySelector('#pdfToast .toast-t').textContent"),
      'Агент перестал отвечать — работа прервана. Перезапустите приложение: беседы сохранены.');
    assert.deepEqual(await app.page.eval("[...document.querySelectorAll('#pdfToast button')].map((b) => b.textContent)"),
      ['Перезапустить', '×']);
    assert.deepEqual(await app.chat.eval(got), [{ type: 'busy', on: false }, { type: 'busy', on: false }]);
    await app.page.click('#pdfToast .toast-x');
    await app.page.waitFor("document.getElementById('pdfToast').hidden");
  });
});
