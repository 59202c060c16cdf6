// The preview server's log: a read-only tab "Сервер" first in the terminal pane, with the live
// log, port and process id, and buttons to restart and stop the server. The host streams the log
// only while the Terminal view is shown (shell.serverWatch).
import { hasEmulator, loadEmulator } from './emulator.js';
import { on } from './hub.js';
import { toHost } from './host-link.js';
import { handleShell } from './shell-messages.js';
import { SERVER_TERM_OPTIONS, serverBar } from './terminal-rules.js';
import { closeTerm, drawTermTabs, terms } from './terminal.js';

let watching = false;
let info = null; // the last shell.serverInfo

const serverTab = () => terms.find((t) => t.server) || null;

export function watchServerLog(on) {
  if (on === watching) return;
  watching = on;
  toHost({ type: 'shell.serverWatch', on });
}

function button(text, type) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'btn';
  b.textContent = text;
  b.addEventListener('click', () => toHost({ type }));
  return b;
}

function ensureTab() {
  const open = serverTab();
  if (open || !hasEmulator()) return open;
  const box = document.createElement('div');
  box.className = 'term server-tab';
  const bar = document.createElement('div');
  bar.className = 'server-bar';
  const dot = document.createElement('span');
  dot.className = 'server-dot';
  const status = document.createElement('span');
  status.className = 'server-status';
  const grow = document.createElement('span');
  grow.className = 'grow';
  const restart = button('Перезапустить', 'shell.serverRestart');
  const stop = button('Остановить', 'shell.serverStop');
  bar.append(dot, status, grow, restart, stop);
  bar.hidden = true; // drawn once the server's state is known
  const view = document.createElement('div');
  view.className = 'server-view';
  box.append(bar, view);
  document.getElementById('terms').appendChild(box);
  const term = new window.Terminal({ ...SERVER_TERM_OPTIONS, theme: { ...SERVER_TERM_OPTIONS.theme } });
  const fit = new window.FitAddon.FitAddon();
  term.loadAddon(fit);
  // Attached to its box when first shown (activateTerm): hidden, it would measure nothing.
  const tab = {
    term, fit, box, view, id: -1, cwd: '', title: 'Сервер', server: true, opened: false, hasLog: false,
    bar: { bar, dot, status, stop },
  };
  terms.unshift(tab);
  drawTermTabs();
  return tab;
}

function dropTab() {
  const tab = serverTab();
  if (tab) closeTerm(tab);
}

function drawBar(tab) {
  // What is known of the server belongs to one project: another project's tab waits for its own.
  if (!tab || !info || (tab.cwd && typeof info.dir === 'string' && info.dir !== tab.cwd)) return;
  const look = serverBar(info);
  tab.title = look.title;
  tab.bar.bar.hidden = false;
  tab.bar.dot.classList.toggle('on', look.running);
  tab.bar.status.textContent = look.status;
  tab.bar.stop.disabled = !look.running;
  drawTermTabs();
}

function onInfo(m) {
  info = m;
  const dir = typeof m.dir === 'string' ? m.dir : '';
  let tab = serverTab();
  if (tab && tab.cwd && tab.cwd !== dir) {
    dropTab();
    tab = null;
  }
  if (m.running !== true && !(tab && tab.hasLog)) {
    drawBar(tab);
    return;
  }
  tab = ensureTab();
  if (!tab) return;
  tab.cwd = dir;
  drawBar(tab);
}

function onLog(m) {
  const text = typeof m.text === 'string' ? m.text : '';
  if (!text && m.reset !== true) return;
  const tab = ensureTab();
  if (!tab) return;
  const dir = typeof m.dir === 'string' ? m.dir : '';
  if (tab.cwd && tab.cwd !== dir) tab.term.reset();
  tab.cwd = dir;
  if (m.reset === true) tab.term.reset();
  if (text) {
    tab.term.write(text);
    tab.hasLog = true;
  }
  drawBar(tab);
}

// Another project: its server is another one, and so is its log.
handleShell('shell.projects', (m) => {
  const tab = serverTab();
  const current = typeof m.current === 'string' ? m.current : '';
  if (tab && tab.cwd && tab.cwd !== current) dropTab();
  if (info && info.dir !== current) info = null;
});
handleShell('shell.serverInfo', onInfo);
handleShell('shell.serverLog', onLog);
// The log is asked for once the emulator that shows it is there: the host keeps the newest part
// for a watcher that comes late.
let shown = false;
on('view-shown', (view) => {
  shown = view === 'terminal';
  if (!shown) watchServerLog(false);
  else loadEmulator().then(() => watchServerLog(shown), () => {});
});
on('pane-closed', () => watchServerLog(false));
