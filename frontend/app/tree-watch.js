// The tree follows the disk: the native layer reports changed paths in batches (fs-change),
// and 200 ms after the last batch the folders they touch are listed again, if they are shown.
import { logToHost } from './host-link.js';
import { on } from './hub.js';
import { layout } from './layout.js';
import { currentProject } from './project.js';
import { reasonText } from './text.js';
import { isTreeEmpty, listDir, treeBox, treeState } from './tree.js';
import { invoke } from './native.js';
import { refreshTargets } from './tree-rules.js';

const REFRESH_MS = 200;
const watchPending = new Set();
let watchTimer = 0;

export const codeShown = () => layout.pane && layout.view === 'code';

export function watchProject(root) {
  invoke('fs_watch', { root }).catch((error) => logToHost(`дерево: наблюдение ${reasonText(error)}`));
}

function flushTreeRefresh() {
  watchTimer = 0;
  const paths = [...watchPending];
  watchPending.clear();
  if (!currentProject()) return;
  // A tree that was never loaded is not loaded in the background.
  if (isTreeEmpty() && !codeShown()) return;
  for (const dir of refreshTargets(paths, treeState.opened, (d) => treeBox(d) !== null)) listDir(dir);
}

export function queueTreeRefresh(paths) {
  for (const path of paths) watchPending.add(String(path));
  clearTimeout(watchTimer);
  watchTimer = setTimeout(flushTreeRefresh, REFRESH_MS);
}

on('fs-change', (payload) => {
  if (payload && Array.isArray(payload.paths)) queueTreeRefresh(payload.paths);
});

// Catches what the watcher may have missed while the window was in the background. Focus
// moving between this page and its frames blurs and focuses the page too; only a return from
// another application counts.
let away = false;
window.addEventListener('blur', () => {
  setTimeout(() => {
    away = !document.hasFocus();
  }, 0);
});
window.addEventListener('focus', () => {
  if (!away) return;
  away = false;
  if (codeShown() && currentProject()) queueTreeRefresh(['']);
});
