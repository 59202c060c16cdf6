// Layout and keyboard of the main page in the application: first start, the view buttons and
// shortcuts, the narrow-window rule, dragging the pane edge, the stored layout across restarts,
// de-duplication of a shortcut arriving twice, and the labels on this (non-Mac) platform.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startApp } from './harness.mjs';
import { buildDir, sleep } from './main-probe.mjs';

const state = `(() => {
  const app = document.getElementById('app');
  const cols = getComputedStyle(app).gridTemplateColumns.split(' ').map(parseFloat);
  return {
    side: app.classList.contains('side-open'),
    pane: app.classList.contains('pane-open'),
    view: (document.querySelector('#pane .view.on') || {}).id,
    pressed: [...document.querySelectorAll('#viewSeg .on')].map((b) => b.dataset.view),
    cols: cols.map(Math.round),
    width: innerWidth,
    stored: localStorage.getItem('zezodo.layout'),
  };
})()`;

const ctrl = (key, code, extra = []) => ({ key, code, modifiers: ['Control', ...extra] });

// Column changes animate; wait until the grid stops moving. A slow first frame can hold a
// transition at its start for longer than one sample, so a running one is waited out too.
const moving = "document.getElementById('app').getAnimations().some((a) => a.playState === 'running')";
async function still(app) {
  let last = '';
  for (let i = 0; i < 40; i += 1) {
    const now = JSON.stringify(await app.page.eval(state));
    if (now === last && !(await app.page.eval(moving))) return JSON.parse(now);
    last = now;
    await sleep(120);
  }
  return JSON.parse(last);
}

// Quits the way the application's own quit does, so the page's storage is written out.
async function quit(app) {
  await app.page.eval("(setTimeout(() => window.__ZEZODO__.invoke('quit_now', {}), 50), 1)");
  await app.exited;
  await app.close();
}

async function resize(app, width) {
  await app.cdp.Emulation.setDeviceMetricsOverride({ width, height: 800, deviceScaleFactor: 1, mobile: false });
  await app.page.waitFor(`innerWidth === ${width}`);
}

test('layout, shortcuts and the narrow-window rule', async () => {
  const home = mkdtempSync(join(tmpdir(), 'zr-layout-'));
  let app = await startApp({ home, buildDir });
  try {
    await app.page.waitFor("document.readyState === 'complete'");
    assert.equal((await app.page.eval(state)).cols[0], 264, 'the side bar is in place at once, not slid in');
    await resize(app, 1400);
    let s = await still(app);
    assert.equal(s.side, true);
    assert.equal(s.pane, false);
    assert.deepEqual(s.cols.slice(0, 1).concat(s.cols.slice(2)), [264, 0, 0], 'side bar and chat only');

    // Labels on this platform read Ctrl+.
    assert.deepEqual(await app.page.eval("['toggleSide', 'togglePane', 'newChatTop'].map((id) => document.getElementById(id).title)"),
      ['Боковая панель (Ctrl+B)', 'Рабочая панель (Ctrl+\\)', 'Новая беседа (Ctrl+N)']);
    // No text in either page names a Mac key or the Mac's file manager.
    const macWords = `[...document.querySelectorAll('[title], [placeholder], [aria-label], [data-hint], kbd, .kbd')]
      .flatMap((el) => [el.title, el.placeholder, el.getAttribute('aria-label'), el.dataset.hint, el.matches('kbd, .kbd') ? el.textContent : ''])
      .filter((t) => /[⌘⌥⌫⇧]|Finder/.test(t || ''))`;
    assert.deepEqual(await app.page.eval(macWords), []);
    await app.chat.waitFor("document.getElementById('inp').dataset.hint");
    assert.deepEqual(await app.chat.eval(macWords), []);
    assert.equal(await app.page.eval("document.querySelector('[data-view=preview]').title"), 'Предпросмотр (Ctrl+1)');
    assert.match(await app.chat.eval("document.getElementById('clip').title"), /\(Ctrl\+V\)/);

    await app.page.key(ctrl('1', 'Digit1'));
    s = await still(app);
    assert.deepEqual([s.side, s.pane, s.view, s.pressed], [true, true, 'v-preview', ['preview']]);
    assert.equal(s.cols[3], Math.round(1400 * 0.46));
    assert.equal(s.cols[2], 5);
    await app.page.key(ctrl('2', 'Digit2'));
    s = await still(app);
    assert.deepEqual([s.pane, s.view, s.pressed], [true, 'v-code', ['code']]);
    assert.deepEqual(await app.page.eval("[...document.querySelectorAll('#viewSeg .lbl')].filter((l) => l.offsetWidth > 0).map((l) => l.textContent)"),
      ['Код'], 'only the pressed button shows its label in a wide window');
    await sleep(300);
    await app.page.key(ctrl('2', 'Digit2'));
    s = await still(app);
    assert.deepEqual([s.pane, s.pressed, s.view], [false, [], 'v-code'], 'the same view again closes the pane');

    // Russian layout: the letter on the B key toggles the side bar; Shift+т is a new conversation.
    await app.page.key(ctrl('и', 'KeyB'));
    s = await still(app);
    assert.equal(s.side, false);
    await app.page.key(ctrl('Т', 'KeyN', ['Shift']));
    await app.host.waitFor((m) => m.type === 'newTab');
    // A new conversation puts the cursor in the chat's composer; there the application menu takes
    // the window's shortcuts, which keys sent to the page itself never reach. Back to the page.
    await app.chat.waitFor(`document.activeElement?.id === 'inp'`);
    await app.page.eval(`(document.activeElement.blur(), 1)`);
    await app.page.key(ctrl('N', 'KeyN', ['Shift']));
    await app.host.waitFor((m) => m.type === 'shell.newProject');

    // A shortcut reaching the page as menu item and as key within 250 ms runs once.
    await sleep(300);
    await app.page.eval("import('./app/actions.js').then((m) => m.actOn('toggle_side'))");
    await app.page.key(ctrl('b', 'KeyB'));
    s = await still(app);
    assert.equal(s.side, true, 'toggled once');
    await sleep(300);
    await app.page.key(ctrl('b', 'KeyB'));
    await app.page.key(ctrl('\\', 'Backslash'));
    s = await still(app);
    assert.equal(s.side, false, 'past 250 ms it runs again');
    assert.equal(s.pane, true, 'another action right after is not blocked');

    // Narrow window: opening one region closes the other.
    await sleep(300);
    await app.page.key(ctrl('b', 'KeyB'));
    await app.page.key(ctrl('\\', 'Backslash'));
    s = await still(app);
    assert.deepEqual([s.side, s.pane], [true, false]);
    await resize(app, 1100);
    await app.page.key(ctrl('1', 'Digit1'));
    s = await still(app);
    assert.deepEqual([s.side, s.pane, s.view], [false, true, 'v-preview']);
    await sleep(300);
    await app.page.key(ctrl('b', 'KeyB'));
    s = await still(app);
    assert.deepEqual([s.side, s.pane], [true, false]);

    // Both open in a wide window, then narrowed: the side bar yields by style alone.
    await resize(app, 1400);
    await app.page.key(ctrl('1', 'Digit1'));
    s = await still(app);
    assert.deepEqual([s.side, s.pane, s.cols[0]], [true, true, 264]);
    await resize(app, 1100);
    s = await still(app);
    assert.deepEqual([s.side, s.pane, s.cols[0]], [true, true, 0]);
    await resize(app, 1400);
    s = await still(app);
    assert.equal(s.cols[0], 264, 'the side bar returns when the window widens');

    // Dragging the pane edge: 70 % at the far left, 24 % at the far right, frames ignore the pointer.
    const edge = await app.page.eval("(() => { const r = document.getElementById('resizer').getBoundingClientRect(); return [r.x + r.width / 2, r.y + 200]; })()");
    const mouse = (type, x) => app.cdp.Input.dispatchMouseEvent({ type, x, y: edge[1], button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
    await mouse('mousePressed', edge[0]);
    assert.equal(await app.page.eval("getComputedStyle(document.getElementById('chat')).pointerEvents"), 'none');
    await mouse('mouseMoved', 5);
    assert.equal(await app.page.eval("import('./app/layout.js').then((m) => m.layout.paneW)"), 70);
    await mouse('mouseMoved', 1395);
    assert.equal(await app.page.eval("import('./app/layout.js').then((m) => m.layout.paneW)"), 24);
    await mouse('mouseMoved', 777);
    await mouse('mouseReleased', 777);
    assert.equal(await app.page.eval("getComputedStyle(document.getElementById('chat')).pointerEvents"), 'auto');
    s = await still(app);
    assert.deepEqual(JSON.parse(s.stored), { side: true, pane: true, view: 'preview', paneW: 44.5 });
    assert.equal(s.cols[3], Math.round(1400 * 0.445));

    // The layout survives a restart.
    await quit(app);
    app = await startApp({ home, buildDir });
    await app.page.waitFor("document.readyState === 'complete'");
    await resize(app, 1400);
    s = await still(app);
    assert.deepEqual([s.side, s.pane, s.view], [true, true, 'v-preview']);
    assert.equal(s.cols[3], Math.round(1400 * 0.445));

    // A stored layout with only the pane open keeps the other defaults.
    await app.page.eval("localStorage.setItem('zezodo.layout', '{\"pane\":true}')");
    await quit(app);
    app = await startApp({ home, buildDir });
    await app.page.waitFor("document.readyState === 'complete'");
    await resize(app, 1400);
    s = await still(app);
    assert.deepEqual([s.side, s.pane, s.view], [true, true, 'v-preview']);
    assert.equal(s.cols[3], Math.round(1400 * 0.46));
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});
