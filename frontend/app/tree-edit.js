// Creating, renaming and deleting in the file tree. The native layer does the work (fs_create,
// fs_rename, fs_trash) and checks every name and path again; the tree then lists the folder
// anew. Failures are shown as the native layer words them.
import { emit } from './hub.js';
import { invoke } from './native.js';
import { alertText, confirmText } from './page-dialogs.js';
import { currentProject } from './project.js';
import { reasonText } from './text.js';
import {
  expandFolder, listDir, onTreeDrawn, rowOf, selectTree, siblingExists, treeEl, treeState,
} from './tree.js';
import { DEFAULT_NAMES, isAtOrUnder, movedPath, parentDir, treeNameOk, uniqueTreeName } from './tree-rules.js';

let pendingRename = null;

const failure = (error) => reasonText(error);

// kind: "file" or "folder"; entry: the row the file menu was opened on (path "" for the root).
export async function treeCreate(entry, kind) {
  const root = currentProject();
  if (!root) {
    await alertText('Сначала откройте проект');
    return;
  }
  const path = entry && typeof entry.path === 'string' ? entry.path : '';
  const dir = path === '' ? '' : entry.dir ? path : parentDir(path);
  const name = uniqueTreeName((n) => siblingExists(dir, n), DEFAULT_NAMES[kind === 'folder' ? 'folder' : 'file']);
  if (dir !== '') expandFolder(dir);
  let created;
  try {
    created = await invoke('fs_create', { root, dir, name, folder: kind === 'folder' });
  } catch (error) {
    await alertText(failure(error));
    return;
  }
  pendingRename = typeof created === 'string' ? created : null;
  listDir(dir);
}

onTreeDrawn((dir, entries) => {
  if (pendingRename === null) return;
  const entry = entries.find((e) => e.path === pendingRename);
  if (!entry) return;
  pendingRename = null;
  setTimeout(() => startRename(entry), 0);
});

// The inline name field. Enter applies, Esc cancels, leaving the field applies; the first
// finish wins, so Enter followed by the loss of focus applies once.
export function startRename(entry) {
  const root = currentProject();
  if (!entry || !entry.path || !root) return;
  const row = rowOf(entry.path);
  if (!row || row.querySelector('input.rename')) return;
  selectTree(row, entry);
  row.classList.add('renaming');
  const label = row.querySelector(':scope > .nm');
  const field = document.createElement('input');
  field.className = 'rename';
  field.spellcheck = false;
  field.value = entry.name;
  label.replaceWith(field);
  field.focus();
  field.select();

  let finished = false;
  // Keys keep working on the tree after Enter or Esc; a click elsewhere keeps its own focus.
  const putBack = (byKey) => {
    if (field.isConnected) field.replaceWith(label);
    row.classList.remove('renaming');
    if (byKey) treeEl().focus({ preventScroll: true });
  };
  const finish = (how, byKey) => {
    if (finished) return;
    finished = true;
    if (how === 'cancel') {
      putBack(byKey);
      return;
    }
    applyRename(root, entry, field.value).finally(() => putBack(byKey));
  };
  field.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      finish('apply', true);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      finish('cancel', true);
    }
  });
  field.addEventListener('blur', () => finish('apply', false));
  field.addEventListener('click', (e) => e.stopPropagation());
}

async function applyRename(root, entry, typed) {
  const problem = treeNameOk(typed);
  if (problem) {
    await alertText(problem);
    return;
  }
  const name = typed.trim();
  if (name === entry.name) return;
  const dir = parentDir(entry.path);
  const overwrite = siblingExists(dir, name);
  if (overwrite && !(await confirmText(`«${name}» уже есть. Заменить? Текущий уйдёт в Корзину.`))) return;
  let renamed;
  try {
    renamed = await invoke('fs_rename', { root, rel: entry.path, name, overwrite });
  } catch (error) {
    await alertText(failure(error));
    return;
  }
  const to = typeof renamed === 'string' ? renamed : (dir ? `${dir}/${name}` : name);
  for (const folder of [...treeState.opened]) {
    const moved = movedPath(folder, entry.path, to);
    if (moved !== null) {
      treeState.opened.delete(folder);
      treeState.opened.add(moved);
    }
  }
  emit('paths-moved', { root, from: entry.path, to });
  treeState.sel = { path: to, name, dir: entry.dir };
  listDir(dir);
}

export async function askDelete(entry) {
  const root = currentProject();
  if (!entry || !entry.path || !root) return;
  if (!(await confirmText(`Удалить «${entry.name}»? Это нельзя отменить.`))) return;
  try {
    await invoke('fs_trash', { root, rel: entry.path });
  } catch (error) {
    await alertText(failure(error));
    return;
  }
  emit('paths-deleted', { root, path: entry.path });
  for (const folder of [...treeState.opened]) {
    if (isAtOrUnder(folder, entry.path)) treeState.opened.delete(folder);
  }
  if (treeState.sel && isAtOrUnder(treeState.sel.path, entry.path)) treeState.sel = null;
  listDir(parentDir(entry.path));
}

export function wireTreeEdit() {
  treeEl().addEventListener('keydown', (e) => {
    const sel = treeState.sel;
    if (!sel || (e.target instanceof Element && e.target.closest('input.rename'))) return;
    if (e.key === 'F2') {
      e.preventDefault();
      startRename(sel);
    } else if (e.key === 'Backspace' || e.key === 'Delete') {
      e.preventDefault();
      askDelete(sel);
    }
  });
}
