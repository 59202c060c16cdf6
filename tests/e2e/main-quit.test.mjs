// The quit dialog in the application, driven with real key presses under a private X server:
// while the host reports work under way, Ctrl+Q and closing the window show what would be
// interrupted; Esc keeps the application open; "Закрыть всё равно" ends it with code 0.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { buildDir, sleep, withModule } from './main-probe.mjs';
import { startXServer } from './xserver.mjs';

const veilOn = "document.getElementById('quitVeil').classList.contains('on')";
const items = "[...document.querySelectorAll('#quitList li')].map((li) => li.textContent)";
const focused = 'document.activeElement && document.activeElement.id';

test('the close warning asks before quitting, from Ctrl+Q and from closing the window', async () => {
  const x = await startXServer();
  const app = await startApp({ buildDir, env: { DISPLAY: x.env.DISPLAY }, platform: 'xcb' });
  try {
    await app.host.waitFor((m) => m.type === 'shell.ready');
    let window;
    for (let i = 0; i < 100 && !window; i += 1) {
      try { window = x.xdotool('search', '--onlyvisible', '--name', '^Zorevo RI$').split('\n')[0]; } catch { await sleep(100); }
    }
    assert.ok(window, 'no window');
    x.xdotool('windowfocus', '--sync', window);
    const press = (keys) => x.xdotool('key', '--window', window, '--clearmodifiers', keys);

    // The native layer reads host lines in order: once the window has the view that follows the
    // warning, the warning is stored.
    await app.host.send({ type: 'shell.closeGuard', text: 'Сейчас идёт:\n• Беседа «Сайт»\n• Сборка проекта' });
    await app.host.send({ type: 'shell.view', sid: 'guarded' });
    await app.page.waitFor(withModule('host-router.js', "m.currentViewSid() === 'guarded'"));

    press('ctrl+q');
    await app.page.waitFor(veilOn);
    assert.deepEqual(await app.page.eval(items), ['Беседа «Сайт»', 'Сборка проекта']);
    await app.page.waitFor(`${focused} === 'quitWait'`);

    press('Escape');
    await app.page.waitFor(`!${veilOn}`);
    assert.ok(app.running, 'Esc keeps the application open');

    // The same warning again, this time from closing the window; a plain text is one item.
    await app.host.send({ type: 'shell.closeGuard', text: 'Агент ещё отвечает' });
    await app.host.send({ type: 'shell.view', sid: 'plain' });
    await app.page.waitFor(withModule('host-router.js', "m.currentViewSid() === 'plain'"));
    press('ctrl+w');
    await app.page.waitFor(veilOn);
    assert.deepEqual(await app.page.eval(items), ['Агент ещё отвечает']);
    assert.ok(app.running, 'closing the window only asked');

    press('Tab');
    await app.page.waitFor(`${focused} === 'quitNow'`);
    // The window may be gone before xdotool has released the key.
    try { press('Return'); } catch { /* the window closed first */ }
    const { code } = await Promise.race([app.exited, sleep(15000).then(() => ({ code: 'timeout' }))]);
    assert.equal(code, 0);
  } finally {
    await app.close();
    x.stop();
  }
});
