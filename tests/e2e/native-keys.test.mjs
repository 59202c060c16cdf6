import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { startXServer } from './xserver.mjs';

const fixture = join(new URL('.', import.meta.url).pathname, 'fixtures', 'bridge-page');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const listenAll = `(async () => {
  window.seen = [];
  for (const name of ['menu', 'closeGuard']) {
    await window.__ZEZODO__.listen(name, (e) => window.seen.push([name, e.payload]));
  }
  return true;
})()`;

// Real key presses through the X server reach the native menu, as a person's would.
test('menu shortcuts, zoom steps and the close guard with a real window', async () => {
  const x = await startXServer();
  const app = await startApp({ frontendDir: fixture, env: { DISPLAY: x.env.DISPLAY }, platform: 'xcb' });
  try {
    await app.page.eval(listenAll);
    let window;
    for (let i = 0; i < 100 && !window; i += 1) {
      try { window = x.xdotool('search', '--onlyvisible', '--name', '^Zorevo RI$').split('\n')[0]; } catch { await sleep(100); }
    }
    assert.ok(window, 'no window');
    x.xdotool('windowfocus', '--sync', window);
    const press = async (keys) => { x.xdotool('key', '--window', window, '--clearmodifiers', keys); await sleep(150); };
    const zoom = () => app.page.eval('window.devicePixelRatio');

    await press('ctrl+n');
    await press('ctrl+shift+n');
    await press('ctrl+backslash');
    await app.page.waitFor('window.seen.length === 3');
    assert.deepEqual(await app.page.eval('window.seen'),
      [['menu', 'new_chat'], ['menu', 'new_project'], ['menu', 'toggle_pane']]);

    const base = await zoom();
    for (let i = 0; i < 3; i += 1) await press('ctrl+plus');
    assert.equal(Math.round((await zoom()) / base * 100), 130);
    for (let i = 0; i < 5; i += 1) await press('ctrl+minus');
    assert.equal(Math.round((await zoom()) / base * 100), 80);
    await press('ctrl+0');
    assert.equal(await zoom(), base);
    assert.equal((await app.page.eval('window.seen')).length, 3, 'zoom items are not page events');

    // Guarded: quitting and closing ask the page instead.
    await app.host.send({ type: 'shell.closeGuard', text: '• Беседа' });
    await sleep(200);
    await press('ctrl+q');
    await press('ctrl+w');
    await app.page.waitFor('window.seen.length === 5');
    assert.deepEqual((await app.page.eval('window.seen')).slice(3),
      [['closeGuard', '• Беседа'], ['closeGuard', '• Беседа']]);
    assert.ok(app.running);

    // Free again: the quit item ends the application with code 0.
    await app.host.send({ type: 'shell.closeGuard' });
    await sleep(200);
    // The window may be gone before xdotool has released the keys.
    await press('ctrl+q').catch(() => {});
    const { code } = await Promise.race([app.exited, sleep(10000).then(() => ({ code: 'timeout' }))]);
    assert.equal(code, 0);
  } finally {
    await app.close();
    x.stop();
  }
});
