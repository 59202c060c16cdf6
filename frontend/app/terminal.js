// The Terminal view: tabs of terminal emulators, each joined to a native pseudo-terminal running
// the user's login shell. One terminal per project folder is kept at hand and comes to the front
// with its project; "+" and the "terminal here" menu items open more. The preview server's log
// tab (kept by its own module) shares the bar: `server` tabs have no shell and no close button.
import { defineAction } from './actions.js';
import { hasEmulator, loadEmulator } from './emulator.js';
import { logToHost } from './host-link.js';
import { on } from './hub.js';
import { applyLayout, layout, narrow } from './layout.js';
import { invoke, nativeBridge } from './native.js';
import { currentProject } from './project.js';
import { handleShell } from './shell-messages.js';
import * as model from './terminal-rules.js';
import { reasonText } from './text.js';

export const terms = []; // tabs in bar order: { term, fit, box, id, cwd, title, server? }
let termActive = null;
let termOpening = false;
let waiting = Promise.resolve(); // settles when the newTerm in progress stops waiting

let markProjectsReady;
const projectsReady = new Promise((resolve) => {
  markProjectsReady = resolve;
});
let seenProject; // the project of the last project list, undefined before the first

export const activeTerm = () => termActive;

const byId = (id) => document.getElementById(id);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const terminalShown = () => layout.pane && layout.view === 'terminal';

// Terminal command failures are not shown: a terminal that failed simply stays quiet.
const quietly = (command, args) => {
  invoke(command, args).catch(() => {});
};

function fitTab(tab) {
  try {
    tab.fit.fit();
  } catch {
    /* a box without a size yet */
  }
}

export function fitTerm() {
  if (termActive && terminalShown()) fitTab(termActive);
}

export function drawTermTabs() {
  const bar = byId('ttabs');
  const plus = byId('newTerm');
  for (const el of [...bar.querySelectorAll('.ttab')]) el.remove();
  for (const tab of terms) {
    const el = document.createElement('div');
    el.className = tab === termActive ? 'ttab on' : 'ttab';
    el.setAttribute('role', 'tab');
    el.setAttribute('aria-selected', String(tab === termActive));
    const title = document.createElement('span');
    title.className = 'ttab-t';
    title.textContent = tab.title;
    el.appendChild(title);
    el.addEventListener('click', () => activateTerm(tab));
    if (!tab.server) {
      const close = document.createElement('button');
      close.type = 'button';
      close.className = 'tab-x';
      close.title = 'Закрыть';
      close.setAttribute('aria-label', 'Закрыть');
      close.addEventListener('click', (e) => {
        e.stopPropagation();
        closeTerm(tab);
      });
      el.appendChild(close);
    }
    bar.insertBefore(el, plus);
  }
}

export function activateTerm(tab) {
  termActive = tab;
  for (const t of terms) t.box.classList.toggle('on', t === tab);
  if (tab.server && !tab.opened) {
    tab.term.open(tab.view);
    tab.opened = true;
  }
  drawTermTabs();
  setTimeout(() => {
    if (termActive !== tab) return;
    fitTerm();
    tab.term.focus();
  }, 0);
}

export function closeTerm(tab) {
  const at = terms.indexOf(tab);
  if (at < 0) return;
  if (tab.id > 0) quietly('pty_close', { id: tab.id });
  try {
    tab.term.dispose();
  } catch {
    /* already gone */
  }
  tab.box.remove();
  terms.splice(at, 1);
  if (termActive === tab) {
    termActive = null;
    if (terms.length) {
      activateTerm(terms[terms.length - 1]);
      return;
    }
  }
  drawTermTabs();
}

// more: the user asked for an additional terminal; at: its folder (else the project's).
export async function newTerm(more = false, at = '') {
  if (!nativeBridge() || termOpening) return;
  // The project folder reaches the window a little after the Terminal view first shows; a shell
  // started before it would sit in the home folder, where the project's server is not found.
  termOpening = true;
  let stopWaiting;
  waiting = new Promise((resolve) => {
    stopWaiting = resolve;
  });
  await Promise.all([
    Promise.race([projectsReady, sleep(model.PROJECTS_WAIT_MS)]),
    loadEmulator().catch((error) => logToHost(`терминал: ${reasonText(error)}`)),
  ]);
  termOpening = false;
  stopWaiting();
  if (!hasEmulator()) return;

  const cwd = at || currentProject() || '';
  if (!more) {
    const open = model.tabFor(terms, cwd);
    if (open) {
      activateTerm(open);
      return;
    }
  }
  const box = document.createElement('div');
  box.className = 'term';
  byId('terms').appendChild(box);
  const term = new window.Terminal({ ...model.TERM_OPTIONS, theme: { ...model.TERM_OPTIONS.theme } });
  const fit = new window.FitAddon.FitAddon();
  term.loadAddon(fit);
  const tab = { term, fit, box, id: 0, cwd, title: model.termTitle(cwd, terms) };
  terms.push(tab);
  // Shown before it is attached: an emulator attached in a hidden box measures its characters
  // as zero wide and lays itself out a dozen columns wide.
  activateTerm(tab);
  term.open(box);
  try {
    await document.fonts.ready;
  } catch {
    /* measure with what there is */
  }
  if (!terms.includes(tab)) return;
  fitTab(tab);
  term.onResize(({ cols, rows }) => {
    if (tab.id > 0) quietly('pty_resize', { id: tab.id, cols, rows });
  });
  let id;
  try {
    id = await invoke('pty_open', { cwd, cols: term.cols, rows: term.rows });
  } catch {
    return;
  }
  if (typeof id !== 'number' || !(id > 0)) return;
  if (!terms.includes(tab)) {
    // Closed while its shell was starting: that shell must not run on unseen.
    quietly('pty_close', { id });
    return;
  }
  tab.id = id;
  term.onData((data) => quietly('pty_write', { id, data }));
  fitTab(tab);
  quietly('pty_resize', { id, cols: term.cols, rows: term.rows });
  drawTermTabs();
}

export function syncTermToProject() {
  if (termOpening) return;
  const cwd = currentProject() || '';
  if (termActive && !termActive.server && termActive.cwd === cwd) {
    setTimeout(fitTerm, 0);
    return;
  }
  const open = model.tabFor(terms, cwd);
  if (open) activateTerm(open);
  else newTerm(false);
}

// "Открыть терминал здесь": showing the pane may start the project's terminal first, which waits
// for the project folder; the terminal asked for here follows it instead of being dropped.
export async function openTermAt(dir) {
  layout.pane = true;
  layout.view = 'terminal';
  if (narrow()) layout.side = false;
  applyLayout();
  while (termOpening) await waiting;
  newTerm(true, dir);
}

export function onPty(payload) {
  if (!payload || typeof payload !== 'object') return;
  const tab = model.tabById(terms, payload.id);
  if (!tab) return;
  if (payload.exit) {
    tab.term.write(model.EXIT_TEXT);
    return;
  }
  const bytes = model.decodeBase64(payload.data);
  if (bytes && bytes.length) tab.term.write(bytes);
}

on('pty', onPty);
on('view-shown', (view) => {
  if (view === 'terminal') syncTermToProject();
});
on('pane-resized', fitTerm);
on('window-resized', fitTerm);

// Only a change of project brings another terminal forward: the host re-sends the list for
// other reasons too, and a terminal the user chose must then stay in front.
handleShell('shell.projects', (m) => {
  markProjectsReady();
  const current = typeof m.current === 'string' ? m.current : '';
  if (current === seenProject) return;
  seenProject = current;
  if (terminalShown()) syncTermToProject();
});

defineAction('open_terminal_at', (dir) => openTermAt(typeof dir === 'string' ? dir : ''));

byId('newTerm').addEventListener('click', () => newTerm(true));
new ResizeObserver(() => fitTerm()).observe(byId('terms'));
