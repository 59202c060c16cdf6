// The help menu's items in the application: the shortcut list and the account dialog from real
// key presses through the X server, and every other item through the page's menu handling, the
// way the native menu's choice reaches it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { startXServer } from './xserver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const infoTitle = `document.getElementById('infoVeil').classList.contains('on') && document.getElementById('infoTitle').textContent`;

test('help, documentation, about and updates from the menu and its shortcuts', async () => {
  const x = await startXServer();
  const app = await startApp({ env: { DISPLAY: x.env.DISPLAY }, platform: 'xcb' });
  try {
    await app.host.waitFor((m) => m.type === 'shell.ready', 20000);
    let window;
    for (let i = 0; i < 100 && !window; i += 1) {
      try { window = x.xdotool('search', '--onlyvisible', '--name', '^Zorevo RI$').split('\n')[0]; } catch { await sleep(100); }
    }
    assert.ok(window, 'no window');
    x.xdotool('windowfocus', '--sync', window);
    const press = async (keys) => { x.xdotool('key', '--window', window, '--clearmodifiers', keys); await sleep(150); };

    // Ctrl+/ opens the documentation on the shortcut list, which names Linux's keys; Esc closes.
    // A fresh window's first key may come before the web view has the keyboard: it is pressed
    // again until it lands.
    let title = null;
    for (let i = 0; i < 5 && !title; i += 1) {
      await press('ctrl+slash');
      title = await app.page.waitFor(infoTitle, 2000).catch(() => null);
    }
    assert.equal(title, 'Документация Zorevo RI');
    const keys = await app.page.eval(`document.getElementById('infoBody').textContent`);
    assert.match(keys, /Ctrl\+/);
    assert.doesNotMatch(keys, /⌘/);
    await press('Escape');
    await app.page.waitFor(`!document.getElementById('infoVeil').classList.contains('on')`);

    // Ctrl+, asks the host for the account dialog.
    await press('ctrl+comma');
    await app.host.waitFor((m) => m.type === 'account');

    const choose = (id) => app.page.eval(`import('./app/actions.js').then((m) => (m.actOn(${JSON.stringify(id)}), 1))`);
    const shown = [];
    for (const id of ['docs', 'whats_new', 'about']) {
      await sleep(300); // a menu choice within 250 ms of the last one counts once
      await choose(id);
      shown.push(await app.page.waitFor(infoTitle));
    }
    assert.deepEqual(shown, ['Документация Zorevo RI', 'Что нового', 'О программе']);
    assert.equal(await app.page.eval(`document.querySelectorAll('.veil.on').length`), 1, 'one dialog at a time');

    const asked = [];
    for (const [id, type] of [['check_updates', 'shell.checkUpdates'], ['site', 'shell.external'], ['data_folder', 'shell.openDataFolder']]) {
      await sleep(300);
      const from = app.host.received.length;
      await choose(id);
      const m = await app.host.waitFor((r) => r.type === type && app.host.received.indexOf(r) >= from);
      asked.push(m);
    }
    assert.deepEqual(asked[0], { type: 'shell.checkUpdates', silent: false });
    assert.match(asked[1].url, /^https:\/\//);
    assert.deepEqual(asked[2], { type: 'shell.openDataFolder' });
  } finally {
    await app.close();
    x.stop();
  }
});
