// The workspace commands through the page bridge of the running application: files made,
// renamed and trashed in a project under the temporary home, changes reported back, and a
// terminal whose output reaches the page's listener.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';

const here = import.meta.dirname ?? new URL('.', import.meta.url).pathname;
const fixture = join(here, 'fixtures', 'bridge-page');
const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;

const invoke = (command, args) => `window.__ZEZODO__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`;
const outcome = (command, args) => `${invoke(command, args)}.then((v) => ({ ok: v ?? null }), (e) => ({ error: e }))`;

// Collects fs-change paths, and each terminal's bytes joined as the page's terminal joins them.
const listen = `(async () => {
  window.changes = [];
  window.terminal = {};
  await window.__ZEZODO__.listen('fs-change', (e) => window.changes.push(e.payload.paths));
  await window.__ZEZODO__.listen('pty', (e) => {
    const t = window.terminal[e.payload.id] || (window.terminal[e.payload.id] = { bytes: [], exit: false, largest: 0 });
    if (e.payload.exit) { t.exit = true; return; }
    const raw = atob(e.payload.data);
    t.largest = Math.max(t.largest, raw.length);
    for (let i = 0; i < raw.length; i += 1) t.bytes.push(raw.charCodeAt(i));
  });
  return true;
})()`;
const screen = (id) => `new TextDecoder().decode(new Uint8Array((window.terminal[${id}] || { bytes: [] }).bytes))`;

test('file commands change the project and the page hears of it', async () => {
  const app = await startApp({ frontendDir: fixture, buildDir });
  try {
    const root = join(app.home, 'Zezodo', 'site');
    mkdirSync(join(root, 'src'), { recursive: true });
    await app.page.eval(listen);
    assert.deepEqual(await app.page.eval(outcome('fs_watch', { root })), { ok: null });

    assert.deepEqual(await app.page.eval(outcome('fs_create', { root, dir: 'src', name: '  notes.md ', folder: false })),
      { ok: 'src/notes.md' });
    await app.page.waitFor("window.changes.flat().includes('src/notes.md')");
    assert.deepEqual(await app.page.eval(outcome('fs_rename', { root, rel: 'src/notes.md', name: 'readme.md', overwrite: false })),
      { ok: 'src/readme.md' });
    await app.page.waitFor("window.changes.flat().includes('src/readme.md')");
    assert.deepEqual(await app.page.eval(outcome('fs_trash', { root, rel: 'src/readme.md' })), { ok: null });
    // The user's own Trash, with the note of where the file came from.
    const trash = join(app.home, '.local', 'share', 'Trash');
    assert.ok(existsSync(join(trash, 'files', 'readme.md')));
    assert.match(readFileSync(join(trash, 'info', 'readme.md.trashinfo'), 'utf8'),
      new RegExp(`^Path=${join(root, 'src', 'readme.md')}$`, 'm'));
    assert.ok(!existsSync(join(root, 'src', 'readme.md')));

    const refusals = [
      [['fs_create', { root, dir: '', name: 'node_modules', folder: true }], 'это служебное имя'],
      [['fs_create', { root, dir: '../..', name: 'x', folder: false }], 'путь вне проекта'],
      [['fs_trash', { root, rel: '.' }], 'корень проекта так менять нельзя'],
      [['fs_watch', { root: '/etc' }], 'только внутри домашней папки'],
    ];
    for (const [[command, args], text] of refusals) {
      assert.deepEqual(await app.page.eval(outcome(command, args)), { error: text }, command);
    }
    assert.ok(app.running);
  } finally {
    await app.close();
  }
});

test('a terminal runs the login shell and streams its bytes to the page', async () => {
  const app = await startApp({ frontendDir: fixture, buildDir, env: { SHELL: '/bin/sh' } });
  try {
    await app.page.eval(listen);
    const { ok: id } = await app.page.eval(outcome('pty_open', { cwd: app.home, cols: 80, rows: 24 }));
    assert.equal(id, 1);
    assert.deepEqual(await app.page.eval(outcome('pty_write', { id, data: 'echo hi$((1+1)) $TERM\n' })), { ok: null });
    await app.page.waitFor(`${screen(id)}.includes('hi2 xterm-256color')`);

    // Two-byte letters across many reads come out whole once the page joins the bytes.
    // (Made by the shell: a typed line longer than the terminal's line buffer would not fit.)
    const line = 'ёжик в тумане '.repeat(800);
    await app.page.eval(invoke('pty_write', {
      id, data: "i=0; while [ $i -lt 800 ]; do printf 'ёжик в тумане '; i=$((i+1)); done; echo; echo e''nd\n",
    }));
    await app.page.waitFor(`${screen(id)}.includes('end\\r\\n')`);
    assert.ok((await app.page.eval(screen(id))).includes(`${line}\r\n`));
    assert.ok(await app.page.eval(`window.terminal[${id}].largest <= 8192`));

    assert.deepEqual(await app.page.eval(outcome('pty_close', { id })), { ok: null });
    assert.deepEqual(await app.page.eval(outcome('pty_write', { id, data: 'x' })), { error: 'терминал закрыт' });
    const { ok: next } = await app.page.eval(outcome('pty_open', { cwd: '', cols: 80, rows: 24 }));
    assert.equal(next, 2);
  } finally {
    await app.close();
  }
});
