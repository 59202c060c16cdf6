// The preview through the real host in the application's own engine: the host serves the
// project, the page in the preview frame carries the intermediary's script, and the script
// answers the window's `kv` messages (pick, design with text edits and pins, where, pdf).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';

const fixture = join(new URL('.', import.meta.url).pathname, 'fixtures', 'preview-window');
const buildDir = process.env.ZR_BUILD_DIR || undefined;

// Elements at fixed places, so that clicks can aim at them.
const SITE = `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>Проба</title>
<style>
body { margin: 0; font: 16px sans-serif; height: 3000px; }
h1 { position: absolute; left: 40px; top: 40px; width: 300px; height: 40px; margin: 0; font-size: 28px; }
#lead { position: absolute; left: 40px; top: 120px; width: 400px; height: 30px; margin: 0; }
#box { position: absolute; left: 40px; top: 220px; width: 200px; height: 100px; background: #eee; }
#go { position: absolute; left: 40px; top: 360px; }
</style></head>
<body><h1 id="title" class="hero big">Заголовок</h1><p id="lead">Старый текст</p>
<div id="box"></div><a id="go" href="/other.html">дальше</a></body></html>`;

// A dev server whose page opens a WebSocket back to where it came from, as hot reload does.
const DEV_SERVER = `const http = require('http');
const crypto = require('crypto');
const port = Number(process.env.PORT);
const page = '<!doctype html><html><head><title>dev</title></head><body><h1 id="t">Dev</h1><script>' +
  'const ws = new WebSocket("ws://" + location.host + "/hmr");' +
  'ws.onmessage = (e) => parent.postMessage({ kv: true, type: "hmr", data: e.data }, "*");' +
  '</script></body></html>';
const server = http.createServer((req, res) => {
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  res.end(page);
});
server.on('upgrade', (req, socket) => {
  const accept = crypto.createHash('sha1')
    .update(req.headers['sec-websocket-key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
  socket.write('HTTP/1.1 101 Switching Protocols\\r\\nUpgrade: websocket\\r\\nConnection: Upgrade\\r\\n' +
    'Sec-WebSocket-Accept: ' + accept + '\\r\\n\\r\\n');
  const text = Buffer.from('reload ' + req.headers.host + ' ' + req.headers.origin);
  socket.write(Buffer.concat([Buffer.from([0x81, text.length]), text]));
});
server.listen(port, '127.0.0.1', () => console.log('ready on http://localhost:' + port + '/'));
`;

const lastKv = (type) => `window.kv.filter((m) => m.type === ${JSON.stringify(type)}).slice(-1)[0]`;
const countKv = (type) => `window.kv.filter((m) => m.type === ${JSON.stringify(type)}).length`;

// The frame handles the window's messages in order: the answer to a `where` sent after `pick`
// shows that pick mode is on before the pointer goes down.
async function pickOn(app) {
  const answered = await app.page.eval(countKv('where'));
  await app.page.eval(`(window.toFrame({ kv: 'pick', on: true }), window.toFrame({ kv: 'where' }), 1)`);
  await app.page.waitFor(`${countKv('where')} > ${answered}`);
}

test('a project page in the preview frame answers picking, design mode and where', async () => {
  const app = await startApp({ host: 'real', frontendDir: fixture, buildDir });
  try {
    const site = join(app.home, 'Zezodo', 'Проба');
    mkdirSync(site, { recursive: true });
    writeFileSync(join(site, 'index.html'), SITE);
    writeFileSync(join(site, 'other.html'), '<p>other</p>');
    writeFileSync(join(site, '.env'), 'API_KEY=never-served');

    await app.page.waitFor('window.listening');
    await app.page.eval(`window.toHost({ type: 'shell.ready' })`);
    await app.page.eval(`window.toHost({ type: 'shell.openProject', path: ${JSON.stringify(site)} })`);
    const shown = await app.page.waitFor(
      `window.hostMsgs.find((m) => m.type === 'shell.preview' && m.url)`, 20000);
    assert.equal(shown.quiet, true);
    assert.match(shown.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);

    const secret = await fetch(`${shown.url}.env`);
    assert.equal(secret.status, 404);
    assert.doesNotMatch(await secret.text(), /never-served/);

    await app.page.eval(`document.getElementById('frame').src = ${JSON.stringify(shown.url)}`);
    await app.page.waitFor(`${countKv('pickerReady')} === 1 && ${countKv('designReady')} === 1`);

    // Picking: a link under the pointer is picked, not followed.
    await pickOn(app);
    await app.page.click({ x: 50, y: 368 });
    const linkPick = await app.page.waitFor(lastKv('picked'));
    assert.equal(linkPick.info.tag, 'a');
    assert.equal(linkPick.info.selector, 'a#go');
    assert.equal(linkPick.info.attrs.href, '/other.html');
    await app.page.eval(`window.toFrame({ kv: 'where' })`);
    const where = await app.page.waitFor(lastKv('where'));
    assert.equal(where.path, '/');

    await pickOn(app);
    await app.page.click({ x: 100, y: 60 });
    const headPick = await app.page.waitFor(`window.kv.filter((m) => m.type === 'picked').length === 2 && ${lastKv('picked')}`);
    assert.equal(headPick.info.selector, 'h1#title');
    assert.equal(headPick.info.text, 'Заголовок');
    assert.deepEqual(headPick.info.classes, ['hero', 'big']);
    assert.deepEqual(headPick.info.rect, { x: 40, y: 40, width: 300, height: 40 });
    assert.equal(headPick.info.page, '/');
    assert.equal(headPick.info.title, 'Проба');
    assert.equal(headPick.info.html, '<h1 id="title" class="hero big">Заголовок</h1>');

    // Esc ends picking on the page's side (presses while picking never reach the page, so the
    // frame is focused by a plain click first).
    await app.page.click({ x: 700, y: 500 });
    await app.page.eval(`window.toFrame({ kv: 'pick', on: true })`);
    // The message reaches the frame's process asynchronously: press until picking has begun and
    // ended (a press while not picking does nothing).
    for (let i = 0; i < 20 && !(await app.page.eval(`${countKv('pickEnd')} >= 1`)); i += 1) {
      await app.page.key({ key: 'Escape', code: 'Escape' });
      await new Promise((r) => setTimeout(r, 150));
    }
    await app.page.waitFor(`${countKv('pickEnd')} === 1`);

    // Design mode: a text edited in place is reported with its old and new text.
    await app.page.eval(`window.toFrame({ kv: 'design', on: true })`);
    await app.page.click({ x: 100, y: 135 });             // the paragraph: its tools open below it
    await app.page.click({ x: 40 + 30, y: 150 + 8 + 18 });  // "Изменить текст"
    await app.page.key({ key: 'a', code: 'KeyA', modifiers: ['Control'] });
    await app.page.type('Новый текст');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    const edit = await app.page.waitFor(lastKv('textEdit'));
    assert.equal(edit.old, 'Старый текст');
    assert.equal(edit.new, 'Новый текст');
    assert.equal(edit.info.selector, 'p#lead');

    // A pin on a block (no text to edit, so "Метка" comes first in its tools).
    await app.page.click({ x: 100, y: 240 });
    await app.page.click({ x: 40 + 25, y: 320 + 8 + 18 });  // "Метка"
    await app.page.type('Сделать крупнее');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    const pins = await app.page.waitFor(`${lastKv('pins')}?.items.length === 1 && ${lastKv('pins')}`);
    assert.equal(pins.items[0].n, 1);
    assert.equal(pins.items[0].note, 'Сделать крупнее');
    assert.equal(pins.items[0].selector, 'div#box');
    await app.page.eval(`window.toFrame({ kv: 'pinsClear' })`);
    await app.page.waitFor(`${lastKv('pins')}.items.length === 0`);

    // The page asks for a PDF with the print shortcut.
    await app.page.eval(`window.toFrame({ kv: 'design', on: false })`);
    await app.page.key({ key: 'p', code: 'KeyP', modifiers: ['Control'] });
    await app.page.waitFor(`${countKv('pdf')} === 1`);

    // Where: after a scroll the page reports its position.
    await app.cdp.Input.dispatchMouseEvent({ type: 'mouseWheel', x: 400, y: 300, deltaX: 0, deltaY: 500 });
    await app.page.waitFor(`(window.toFrame({ kv: 'where' }), ${lastKv('where')}.scrollY > 0)`);

    // The server's log reaches a window that watches it.
    await app.page.eval(`window.toHost({ type: 'shell.serverWatch', on: true })`);
    const log = await app.page.waitFor(`window.hostMsgs.find((m) => m.type === 'shell.serverLog' && m.reset)`);
    assert.equal(log.dir, site);
    assert.match(log.text, /Сайт проекта: http:\/\/127\.0\.0\.1:\d+\//);
    assert.match(log.text, /GET \/ /);
  } finally {
    await app.close();
  }
});

test('a dev server is started, shown through the intermediary and reached by its hot-reload socket', async () => {
  const app = await startApp({ host: 'real', frontendDir: fixture, buildDir });
  try {
    const project = join(app.home, 'Zezodo', 'dev-app');
    mkdirSync(join(project, 'node_modules'), { recursive: true });
    writeFileSync(join(project, 'package.json'), JSON.stringify({ scripts: { dev: 'node server.js' } }));
    writeFileSync(join(project, 'server.js'), DEV_SERVER);

    await app.page.waitFor('window.listening');
    await app.page.eval(`window.toHost({ type: 'shell.ready' })`);
    await app.page.eval(`window.toHost({ type: 'shell.openProject', path: ${JSON.stringify(project)} })`);
    const idle = await app.page.waitFor(`window.hostMsgs.find((m) => m.type === 'shell.previewIdle' && m.name)`, 20000);
    assert.equal(idle.can, true);

    await app.page.eval(`window.toHost({ type: 'preview' })`);
    const starting = await app.page.waitFor(`window.hostMsgs.find((m) => m.type === 'shell.previewStatus')`);
    assert.equal(starting.state, 'starting');
    const shown = await app.page.waitFor(`window.hostMsgs.find((m) => m.type === 'shell.preview' && m.url)`, 30000);
    const devPort = Number(new URL(shown.origin).port);
    assert.equal(shown.origin, `http://localhost:${devPort}`);
    assert.notEqual(new URL(shown.url).port, String(devPort));

    await app.page.eval(`document.getElementById('frame').src = ${JSON.stringify(shown.url)}`);
    await app.page.waitFor(`${countKv('pickerReady')} === 1`);
    const hmr = await app.page.waitFor(lastKv('hmr'));
    assert.equal(hmr.data, `reload localhost:${devPort} http://localhost:${devPort}`);

    await pickOn(app);
    await app.page.click({ x: 30, y: 30 });
    const picked = await app.page.waitFor(lastKv('picked'));
    assert.equal(picked.info.selector, 'h1#t');
  } finally {
    await app.close();
  }
});
