// The Code view: the file tree on the left, the editor with its tabs on the right. This wires
// them to the layout and to project changes, and offers the file menu's operations by name.
import { defineAction } from './actions.js';
import { on } from './hub.js';
import { logToHost } from './host-link.js';
import { layoutEditor, openFile } from './editor-tabs.js';
import { loadMonaco } from './editor-monaco.js';
import { handleShell } from './shell-messages.js';
import { reasonText } from './text.js';
import { isTreeEmpty, reloadTree, wireTree } from './tree.js';
import { askDelete, startRename, treeCreate, wireTreeEdit } from './tree-edit.js';
import { codeShown, watchProject } from './tree-watch.js';

let watchedRoot = '';

// Only a change of the current project restarts the watch and the tree: the host re-sends the
// project list for other reasons too, and expanded folders must survive that.
handleShell('shell.projects', (m) => {
  const current = typeof m.current === 'string' ? m.current : '';
  if (current === watchedRoot) return;
  watchedRoot = current;
  watchProject(current);
  if (codeShown()) reloadTree();
});

// The editor code loads when the view is first shown; the editor itself appears with the first
// file, so the empty state stays until there is something to edit.
on('view-shown', (view) => {
  if (view !== 'code') return;
  if (isTreeEmpty()) reloadTree();
  loadMonaco().then(layoutEditor, (error) => logToHost(`редактор: ${reasonText(error)}`));
});
on('pane-resized', layoutEditor);
on('window-resized', layoutEditor);

defineAction('tree_create', (entry, kind) => treeCreate(entry, kind));
defineAction('tree_rename', (entry) => startRename(entry));
defineAction('tree_delete', (entry) => askDelete(entry));
defineAction('open_in_editor', (path) => openFile(path));

wireTree();
wireTreeEdit();
