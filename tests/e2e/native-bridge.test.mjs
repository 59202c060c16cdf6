import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { startApp } from './harness.mjs';

const fixture = join(import.meta.dirname ?? new URL('.', import.meta.url).pathname, 'fixtures', 'bridge-page');

// Collects every `host` event the page receives.
const collectHostEvents = `(async () => {
  window.hostEvents = [];
  await window.__ZEZODO__.listen('host', (e) => window.hostEvents.push(e.payload));
  return true;
})()`;

const rejection = (call) => `${call}.then(() => 'resolved', (text) => text)`;

test('the page bridge relays both ways and checks what the page sends', async () => {
  const app = await startApp({ frontendDir: fixture });
  try {
    assert.equal(await app.page.eval('typeof window.__ZEZODO__.invoke'), 'function');
    assert.equal(await app.page.eval('document.characterSet'), 'UTF-8');
    assert.equal(await app.page.eval("document.getElementById('text').textContent"), 'Привет, мир');
    await app.page.eval(collectHostEvents);

    // Host to page: every value but close warnings, requests and lines that are not JSON.
    await app.host.send([1, 2]);
    await app.host.sendRaw('   ');
    await app.host.sendRaw('{"type":');
    await app.host.send({ type: 'shell.closeGuard', text: '• работа' });
    await app.host.send({ rpc: null, method: 'x' });
    await app.host.sendRaw('{"type":"chat","t":"a\u00ffb"}');
    for (let i = 0; i < 200; i += 1) await app.host.send({ type: 'n', i });
    await app.page.waitFor('window.hostEvents.length >= 202');
    const events = await app.page.eval('window.hostEvents');
    assert.deepEqual(events[0], [1, 2]);
    assert.deepEqual(events[1], { type: 'chat', t: 'a\u00ffb' });
    assert.deepEqual(events.slice(2).map((e) => e.i), [...Array(200).keys()]);
    const reply = await app.host.waitFor((m) => 'rpcResult' in m);
    assert.deepEqual(reply, { rpcResult: null, ok: false, error: 'неизвестный запрос x' });

    // Page to host: compact, keys sorted; rpcResult refused; arguments checked first.
    assert.equal(await app.page.eval(
      "window.__ZEZODO__.invoke('host_send', { msg: { type: 'shell.log', text: 'a' } }).then(() => 'ok')"), 'ok');
    await app.host.waitFor((m) => m.type === 'shell.log');
    assert.ok(app.host.raw.includes('{"text":"a","type":"shell.log"}'));
    assert.equal(await app.page.eval(rejection("window.__ZEZODO__.invoke('host_send', { msg: { rpcResult: 1 } })")),
      'служебное поле rpcResult из окна не принимается');
    assert.match(await app.page.eval(rejection("window.__ZEZODO__.invoke('pty_write', { id: '1', data: 'x' })")),
      /^invalid args `id` for command `pty_write`/);
    assert.match(await app.page.eval(rejection("window.__ZEZODO__.invoke('host_send', {})")),
      /missing required key msg/);
    assert.equal(await app.page.eval(rejection("window.__ZEZODO__.invoke('eval', {})")),
      'command eval not found');
    assert.equal(app.host.received.filter((m) => m.rpcResult === 1).length, 0);
    // Dialog options of unexpected types are refused, and the window lives on.
    for (const options of ['{ directory: "yes" }', '{ multiple: 1 }', '{ title: 5 }', '{ defaultPath: [] }']) {
      assert.match(await app.page.eval(rejection(`window.__ZEZODO__.dialog.open(${options})`)), /^dialog\.open: /, options);
    }
    assert.ok(app.running);

    // The host ends: one hostExit, then writes fail with the broken pipe.
    await app.host.exit();
    await app.page.waitFor("window.hostEvents.some((e) => e.type === 'hostExit')");
    assert.match(await app.page.eval(rejection("window.__ZEZODO__.invoke('host_send', { msg: 1 })")),
      /^хост агента не принимает сообщения: /);
    assert.ok(app.running);
  } finally {
    await app.close();
  }
});

test('frames inside the page never reach the bridge', async () => {
  const server = createServer((req, res) => {
    res.setHeader('content-type', 'text/html; charset=utf-8');
    res.end(`<script>
      let parentBridge = 'unreachable';
      try { parentBridge = typeof parent.__ZEZODO__; } catch (e) { /* cross-origin */ }
      parent.postMessage({ from: 'foreign', zezodo: typeof window.__ZEZODO__, qt: typeof window.qt,
        parentBridge }, '*');
    </script>`);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const app = await startApp({ frontendDir: fixture });
  try {
    await app.page.eval(`(() => {
      for (const src of ['http://127.0.0.1:${server.address().port}/', 'chat.html']) {
        const frame = document.createElement('iframe');
        frame.src = src;
        document.body.appendChild(frame);
      }
    })()`);
    await app.page.waitFor('window.frameReports.length === 2');
    const reports = await app.page.eval('window.frameReports');
    const foreign = reports.find((r) => r.from === 'foreign');
    assert.deepEqual(foreign, { from: 'foreign', zezodo: 'undefined', qt: 'undefined', parentBridge: 'unreachable' });
    const own = reports.find((r) => r.from === 'same-origin');
    assert.deepEqual(own, { from: 'same-origin', zezodo: 'undefined', qt: 'undefined' });

    // The application's other pages never load inside a frame, where they would share the
    // window's origin.
    await app.page.eval(`(() => {
      const frame = document.createElement('iframe');
      frame.id = 'own';
      frame.src = 'index.html';
      document.body.appendChild(frame);
    })()`);
    await new Promise((r) => setTimeout(r, 1500));
    assert.notEqual(await app.page.eval(`(() => {
      try { return document.getElementById('own').contentDocument.getElementById('text')?.textContent ?? 'empty'; }
      catch { return 'unreachable'; }
    })()`), 'Привет, мир');
  } finally {
    await app.close();
    server.close();
  }
});

test('without a host executable the window still opens and messages fail clearly', async () => {
  const app = await startApp({ frontendDir: fixture, host: 'none' });
  try {
    assert.equal(await app.page.eval(rejection("window.__ZEZODO__.invoke('host_send', { msg: {} })")),
      'хост агента не запущен');
    assert.match(app.output, /не удалось запустить хост агента: No such file or directory/);
  } finally {
    await app.close();
  }
});
