// The file tree of the Code view. The host lists one folder at a time (shell.files) and decides
// order and content; the tree draws it, remembers which folders are expanded and which row is
// selected, and asks for listings again as folders open or change.
import { toHost } from './host-link.js';
import { emit } from './hub.js';
import { currentProject } from './project.js';
import { handleShell } from './shell-messages.js';
import { directlyIn, rowIndent } from './tree-rules.js';

export const treeState = {
  opened: new Set(), // expanded folders
  sel: null, // treeSel: { path, name, dir } or null
};

const drawnHooks = [];
// fn(dir, entries) runs once a folder's rows are drawn.
export const onTreeDrawn = (fn) => drawnHooks.push(fn);

export const treeEl = () => document.getElementById('tree');
export const isTreeEmpty = () => treeEl().childElementCount === 0;

export function listDir(dir) {
  toHost({ type: 'shell.listFiles', dir });
}

export function treeBox(dir) {
  if (dir === '') return treeEl();
  return treeEl().querySelector(`[data-children="${CSS.escape(dir)}"]`);
}

export function rowOf(path) {
  return treeEl().querySelector(`.node[data-path="${CSS.escape(path)}"]`);
}

const rowsIn = (box) => [...box.children].filter((el) => el.classList.contains('node'));

// Whether a row directly inside the folder shows exactly this name; a folder never drawn has
// none. A row whose name is being edited shows no name.
export function siblingExists(dir, name) {
  const box = treeBox(dir);
  if (!box) return false;
  return rowsIn(box).some((row) => {
    const label = row.querySelector(':scope > .nm');
    return label !== null && label.textContent === name;
  });
}

export function selectTree(row, entry) {
  for (const el of treeEl().querySelectorAll('.node.on')) el.classList.remove('on');
  if (row) row.classList.add('on');
  treeState.sel = { path: entry.path, name: entry.name, dir: entry.dir };
  treeEl().focus({ preventScroll: true });
}

function setOpen(row, box, on) {
  if (on) treeState.opened.add(row.dataset.path);
  else treeState.opened.delete(row.dataset.path);
  row.classList.toggle('open', on);
  row.setAttribute('aria-expanded', String(on));
  box.hidden = !on;
}

// Expands a folder whose row is drawn; used when something is created inside it.
export function expandFolder(dir) {
  treeState.opened.add(dir);
  const row = rowOf(dir);
  const box = treeBox(dir);
  if (row && box) setOpen(row, box, true);
}

const inRename = (target) => target instanceof Element && target.closest('input.rename') !== null;

function activate(row, entry, box) {
  selectTree(row, entry);
  if (entry.dir) {
    const on = !treeState.opened.has(entry.path);
    setOpen(row, box, on);
    if (on && box.childElementCount === 0) listDir(entry.path);
  } else {
    emit('open-file', entry.path);
  }
}

function drawRow(entry) {
  const row = document.createElement('div');
  row.className = entry.dir ? 'node dir' : 'node';
  row.dataset.path = entry.path;
  row.title = entry.path;
  row.setAttribute('role', 'treeitem');
  row.style.paddingLeft = `${rowIndent(entry.path)}px`;
  const mark = document.createElement('span');
  mark.className = entry.dir ? 'chev' : 'blank';
  const name = document.createElement('span');
  name.className = 'nm';
  name.textContent = entry.name;
  row.append(mark, name);
  if (treeState.sel && treeState.sel.path === entry.path) row.classList.add('on');
  return row;
}

const isEntry = (e) => e !== null && typeof e === 'object' && typeof e.name === 'string'
  && typeof e.path === 'string' && e.path !== '';

export function drawTree(dir, entries) {
  const box = treeBox(dir);
  if (!box) return; // the folder is no longer shown
  const tree = treeEl();
  const scroll = tree.scrollTop;
  const list = (Array.isArray(entries) ? entries : []).filter(isEntry)
    .map((e) => ({ name: e.name, path: e.path, dir: e.dir === true }));
  const present = new Set(list.map((e) => e.path));
  const inHere = (path) => directlyIn(path, dir);
  for (const folder of [...treeState.opened]) {
    if (inHere(folder) && !present.has(folder)) treeState.opened.delete(folder);
  }
  if (treeState.sel && inHere(treeState.sel.path) && !present.has(treeState.sel.path)) treeState.sel = null;
  // Files deleted outside the tree (by the agent, a terminal, another program) close their tabs.
  emit('folder-listed', { root: currentProject(), dir, present });

  box.textContent = '';
  for (const entry of list) {
    const row = drawRow(entry);
    box.appendChild(row);
    let kids = null;
    if (entry.dir) {
      kids = document.createElement('div');
      kids.className = 'kids';
      kids.dataset.children = entry.path;
      kids.setAttribute('role', 'group');
      box.appendChild(kids);
      const open = treeState.opened.has(entry.path);
      setOpen(row, kids, open);
      if (open) listDir(entry.path); // expanded folders stay current
    }
    row.addEventListener('click', (e) => {
      if (!inRename(e.target)) activate(row, entry, kids);
    });
    row.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (inRename(e.target)) return;
      selectTree(row, entry);
      emit('file-menu', { entry: { ...entry }, x: e.clientX, y: e.clientY });
    });
  }
  if (dir === '') tree.scrollTop = scroll;
  for (const fn of drawnHooks) fn(dir, list);
}

export function reloadTree() {
  treeEl().textContent = '';
  treeState.opened.clear();
  treeState.sel = null;
  if (currentProject()) listDir('');
}

handleShell('shell.files', (m) => {
  if (typeof m.dir === 'string') drawTree(m.dir, m.entries);
});

// Enter acts as a click on the selected row; the other keys belong to renaming and deleting.
function onTreeKey(e) {
  if (e.key !== 'Enter' || inRename(e.target) || !treeState.sel) return;
  const row = rowOf(treeState.sel.path);
  if (!row) return;
  e.preventDefault();
  activate(row, treeState.sel, treeState.sel.dir ? treeBox(treeState.sel.path) : null);
}

export function wireTree() {
  const tree = treeEl();
  tree.addEventListener('keydown', onTreeKey);
  tree.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    if (inRename(e.target)) return;
    emit('file-menu', { entry: { path: '', name: '', dir: true }, x: e.clientX, y: e.clientY });
  });
}
