// The terminal pane in the application with real shells and a scripted host: the project's
// terminal, commands and their output, titles, switching projects, resizing, the end of a shell,
// closing, "terminal here" and the wait for the project folder at start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { $, clickAt, key, rowWith } from './sidebar-helpers.mjs';
import { sleep, withModule } from './main-probe.mjs';

const T = (use) => withModule('terminal.js', use);
const TABS = "[...document.querySelectorAll('#ttabs > *')].map((el) => el.id === 'newTerm' ? '+' : (el.classList.contains('on') ? '*' : '') + el.querySelector('.ttab-t').textContent)";
// The active terminal's screen, one trimmed line each, empty lines left out.
const SCREEN = T(`(() => {
  const b = m.activeTerm().term.buffer.active;
  const lines = [];
  for (let i = 0; i < b.length; i += 1) {
    const text = b.getLine(i).translateToString(true).trim();
    if (text) lines.push(text);
  }
  return lines;
})()`);

const SHELL_ENV = { SHELL: '/bin/bash' };

async function run(app, command) {
  await app.page.eval(T('(m.activeTerm().term.focus(), 1)'));
  await app.page.type(command);
  await key(app, 'Enter', { text: '\r' });
}

// Runs a command followed by a marker and returns the lines it printed: those between the
// command line (where the marker reads with quotes in it) and the printed marker.
async function output(app, command) {
  const tag = Math.random().toString(36).slice(2, 8);
  const mark = `--${tag}--`;
  await run(app, `${command}; echo --""${tag}--`);
  const lines = await app.page.waitFor(`${SCREEN}.then((l) => l.includes(${JSON.stringify(mark)}) && l)`);
  const end = lines.lastIndexOf(mark);
  const start = lines.findLastIndex((line, i) => i < end && line.includes(`--""${tag}--`));
  return lines.slice(start + 1, end);
}

const openTab = (title) => T(`m.terms.some((t) => t.title === ${JSON.stringify(title)} && t.id > 0)`);

test('terminals of the project: commands, titles, switching, resizing, exit and closing', async () => {
  const home = mkdtempSync(join(tmpdir(), 'zr-term-'));
  const site = join(home, 'Zezodo', 'site');
  const blog = join(home, 'Zezodo', 'blog');
  mkdirSync(site, { recursive: true });
  mkdirSync(blog, { recursive: true });
  const projects = [{ path: site, name: 'site' }, { path: blog, name: 'blog' }];
  const app = await startApp({ home, env: SHELL_ENV });
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.host.send({ type: 'shell.projects', items: projects, current: site });
    await app.page.waitFor(`${rowWith('site')} !== undefined`);
    await app.page.key({ key: 'j', code: 'KeyJ', modifiers: ['Control'] });
    await app.page.waitFor(openTab('site'));
    assert.deepEqual(await app.page.eval(TABS), ['*site', '+']);

    assert.deepEqual(await output(app, 'echo hi'), ['hi']);
    // The emulator's stylesheet comes with it: its input field is out of sight.
    assert.equal(await app.page.eval(
      "getComputedStyle(document.querySelector('.xterm-helper-textarea')).opacity"), '0');
    assert.deepEqual(await output(app, 'pwd; echo $TERM'), [site, 'xterm-256color']);

    // The shell sees the emulator's size, and a narrower pane resizes both.
    const size = T('[m.activeTerm().term.rows, m.activeTerm().term.cols].join(" ")');
    assert.deepEqual(await output(app, 'stty size'), [await app.page.eval(size)]);
    const cols = await app.page.eval(T('m.activeTerm().term.cols'));
    await app.page.eval(withModule('layout.js', '(m.layout.paneW = 30, m.applyPaneWidth(), 1)'));
    await app.page.waitFor(T(`m.activeTerm().term.cols < ${cols}`));
    // The column change animates and the emulator refits as it goes: ask until the shell and the
    // emulator agree (they never would if a resize did not reach the shell).
    let said;
    let shown;
    for (let i = 0; i < 15; i += 1) {
      await sleep(300);
      [said] = await output(app, 'stty size');
      shown = await app.page.eval(size);
      if (said === shown) break;
    }
    assert.equal(said, shown);

    // Cyrillic text whose letter is split between two records shows whole.
    const bytes = Buffer.from('\r\nпривет, мир\r\n');
    const id = await app.page.eval(T('m.activeTerm().id'));
    await app.page.eval(withModule('hub.js', `(m.emit('pty', { id: ${id}, data: ${JSON.stringify(bytes.subarray(0, 4).toString('base64'))} }),
      m.emit('pty', { id: ${id}, data: ${JSON.stringify(bytes.subarray(4).toString('base64'))} }), 1)`));
    await app.page.waitFor(`${SCREEN}.then((l) => l.includes('привет, мир'))`);

    // "+" twice: more terminals in the same folder, numbered.
    await clickAt(app, $('#newTerm'));
    await app.page.waitFor(openTab('site 2'));
    await clickAt(app, $('#newTerm'));
    await app.page.waitFor(openTab('site 3'));
    assert.deepEqual(await app.page.eval(TABS), ['site', 'site 2', '*site 3', '+']);
    assert.deepEqual(await output(app, 'pwd'), [site]);

    // Another project brings its own terminal; coming back brings the first one back.
    await app.host.send({ type: 'shell.projects', items: projects, current: blog });
    await app.page.waitFor(openTab('blog'));
    assert.deepEqual(await output(app, 'pwd'), [blog]);
    await app.host.send({ type: 'shell.projects', items: projects, current: site });
    await app.page.waitFor(`${TABS}.join() === '*site,site 2,site 3,blog,+'`);
    // The same list again (the host re-sends it for other reasons) leaves the choice alone.
    await clickAt(app, "[...document.querySelectorAll('.ttab')][3]");
    await app.host.send({ type: 'shell.projects', items: projects, current: site });
    await sleep(300);
    assert.deepEqual(await app.page.eval(TABS), ['site', 'site 2', 'site 3', '*blog', '+']);

    // "Открыть терминал здесь" on a folder that has a terminal opens another one there.
    await clickAt(app, rowWith('site'), 'right');
    await clickAt(app, "[...document.querySelectorAll('.menu .mi')].find((el) => el.textContent.includes('Открыть терминал здесь'))");
    await app.page.waitFor(openTab('site 4'));
    assert.deepEqual(await app.page.eval(TABS), ['site', 'site 2', 'site 3', 'blog', '*site 4', '+']);

    // The shell's end is printed; the tab stays until closed, and its id stays usable until then.
    await run(app, 'exit');
    await app.page.waitFor(`${SCREEN}.then((l) => l.at(-1) === '[процесс завершён]')`);
    assert.equal((await app.page.eval(TABS)).length, 6);
    const exited = await app.page.eval(T('m.activeTerm().id'));
    await clickAt(app, "document.querySelector('.ttab.on .tab-x')");
    assert.deepEqual(await app.page.eval(TABS), ['site', 'site 2', 'site 3', '*blog', '+'], 'the last tab comes forward');
    const closed = `window.__ZEZODO__.invoke('pty_write', { id: ${exited}, data: 'x' }).then(() => 'open', (e) => e)`;
    await app.page.waitFor(`${closed}.then((r) => r === 'терминал закрыт')`);

    // Closing an inactive tab leaves the active one; closing all leaves only "+".
    const ids = await app.page.eval(T('m.terms.map((t) => t.id)'));
    await clickAt(app, "[...document.querySelectorAll('.ttab')][0].querySelector('.tab-x')");
    assert.deepEqual(await app.page.eval(TABS), ['site 2', 'site 3', '*blog', '+']);
    while ((await app.page.eval(TABS)).length > 1) await clickAt(app, "document.querySelector('.ttab .tab-x')");
    assert.equal(await app.page.eval("document.querySelectorAll('#terms .term').length"), 0);
    for (const each of ids) {
      assert.equal(await app.page.eval(`window.__ZEZODO__.invoke('pty_resize', { id: ${each}, cols: 80, rows: 24 }).then(() => 'open', (e) => e)`),
        'терминал закрыт', `terminal ${each} is closed with its tab`);
    }

    // A tab closed while its shell is starting: the shell is ended as soon as its id is known.
    await app.page.eval(T(`(async () => {
      m.newTerm(true);
      await new Promise((r) => setTimeout(r, 0));
      m.closeTerm(m.terms.at(-1));
      return 1;
    })()`));

    // Without a current project the terminal is "Терминал" in the home folder.
    await app.host.send({ type: 'shell.projects', items: projects, current: '' });
    await app.page.waitFor(openTab('Терминал'));
    assert.deepEqual(await output(app, 'pwd'), [home]);
    const latest = await app.page.eval(T('m.activeTerm().id'));
    assert.equal(latest, Math.max(exited, ...ids) + 2, 'the closed tab had its own shell started');
    assert.equal(await app.page.eval(`window.__ZEZODO__.invoke('pty_write', { id: ${latest - 1}, data: 'x' }).then(() => 'open', (e) => e)`),
      'терминал закрыт');

    // "Terminal here" while the pane is closed and the project has no terminal: showing the pane
    // opens the project's terminal, and the asked one follows it.
    await app.page.key({ key: 'j', code: 'KeyJ', modifiers: ['Control'] });
    await app.page.waitFor("!document.getElementById('app').classList.contains('pane-open')");
    await app.host.send({ type: 'shell.projects', items: projects, current: site });
    await app.page.waitFor(`${rowWith('site')}.classList.contains('cur')`);
    await clickAt(app, rowWith('blog'), 'right');
    await clickAt(app, "[...document.querySelectorAll('.menu .mi')].find((el) => el.textContent.includes('Открыть терминал здесь'))");
    await app.page.waitFor(`${openTab('site')}.then((a) => a && ${openTab('blog')})`);
    assert.deepEqual(await app.page.eval(TABS), ['Терминал', 'site', '*blog', '+']);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test('at start with the Terminal view showing, the first terminal waits for the project folder', async () => {
  const home = mkdtempSync(join(tmpdir(), 'zr-term-'));
  const site = join(home, 'Zezodo', 'site');
  mkdirSync(site, { recursive: true });
  let app = await startApp({ home, env: SHELL_ENV });
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.page.eval("(localStorage.setItem('zezodo.layout', JSON.stringify({ side: true, pane: true, view: 'terminal', paneW: 46 })), 1)");
    await app.page.eval("(setTimeout(() => window.__ZEZODO__.invoke('quit_now', {}), 50), 1)");
    await app.exited;
    await app.close();

    app = await startApp({ home, env: SHELL_ENV });
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await sleep(1000);
    assert.deepEqual(await app.page.eval(T('m.terms.length')), 0, 'nothing opens before the folder is known');
    await app.host.send({ type: 'shell.projects', items: [{ path: site, name: 'site' }], current: site });
    await app.page.waitFor(openTab('site'));
    assert.deepEqual(await app.page.eval(TABS), ['*site', '+']);
    assert.deepEqual(await output(app, 'pwd'), [site]);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});
