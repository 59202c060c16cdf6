// The editor's tabs: one per open file, in opening order, each with its text model and the
// text as last read or saved. A tab belongs to the project it was opened in, so a file of the
// same name in another project is never overwritten from it.
import { toHost, logToHost } from './host-link.js';
import { on } from './hub.js';
import { createEditor, loadMonaco, modelUri } from './editor-monaco.js';
import { attachTextMessage, nextActiveIndex, tabLabel, writtenPath } from './editor-rules.js';
import { alertText, confirmText } from './page-dialogs.js';
import { currentProject } from './project.js';
import { handleShell } from './shell-messages.js';
import { reasonText } from './text.js';
import { directlyIn, isAtOrUnder, movedPath } from './tree-rules.js';

const tabs = [];
let active = null;
let editor = null;
let monacoApi = null;

const byId = (id) => document.getElementById(id);

const findTab = (path, root = currentProject()) =>
  tabs.find((t) => t.path === path && t.root === root) || null;

export async function ensureEditor() {
  monacoApi = await loadMonaco();
  if (editor) return editor;
  byId('noFile').hidden = true;
  const box = document.createElement('div');
  box.className = 'editor-box';
  byId('editor').appendChild(box);
  editor = createEditor(monacoApi, box, { save: saveActive, addToChat });
  return editor;
}

function disposeEditor() {
  if (!editor) return;
  const box = editor.getContainerDomNode();
  editor.dispose();
  editor = null;
  box.remove();
  byId('noFile').hidden = false;
}

export const layoutEditor = () => {
  if (editor) editor.layout();
};

function setDirty(tab) {
  const dirty = tab.model.getValue() !== tab.saved;
  if (dirty === tab.dirty) return;
  tab.dirty = dirty;
  drawTabs();
}

// A stray model under the same address (none should be left) must not block a new one.
function newModel(root, path, text) {
  const uri = modelUri(monacoApi, root, path);
  const stray = monacoApi.editor.getModel(uri);
  if (stray && !tabs.some((t) => t.model === stray)) stray.dispose();
  return monacoApi.editor.createModel(text, undefined, uri);
}

function attachModel(tab, model) {
  tab.model = model;
  model.onDidChangeContent(() => setDirty(tab));
}

export function activateTab(tab) {
  if (!editor) return;
  if (active && active !== tab) active.view = editor.saveViewState();
  active = tab;
  editor.setModel(tab.model);
  editor.updateOptions({ readOnly: tab.readOnly });
  if (tab.view) editor.restoreViewState(tab.view);
  editor.focus();
  drawTabs();
}

// The host's answer to shell.readFile: a new tab, or fresh text for a clean open one. Unsaved
// changes are never replaced.
async function openInEditor(path, text, binary) {
  try {
    await ensureEditor();
  } catch (error) {
    logToHost(`редактор: ${reasonText(error)}`);
    return;
  }
  const root = currentProject();
  let tab = findTab(path, root);
  if (tab && rereading.delete(path)) {
    takeRestored(tab, text, binary);
    return;
  }
  if (tab && !tab.dirty && tab.model.getValue() !== text) {
    tab.saved = text;
    tab.readOnly = binary;
    tab.model.setValue(text);
  } else if (!tab) {
    tab = { path, root, saved: text, dirty: false, readOnly: binary, saving: [], view: null };
    attachModel(tab, newModel(root, path, text));
    tabs.push(tab);
  }
  activateTab(tab);
}

// After the project was restored to an older version its open files are read again. A tab with
// unsaved changes keeps them, now measured against the restored text, and is not saved over the
// restored file unless the user saves it; the others show the restored text.
const rereading = new Set();

function takeRestored(tab, text, binary) {
  tab.saved = text;
  tab.readOnly = binary;
  if (!tab.dirty && tab.model.getValue() !== text) tab.model.setValue(text);
  tab.dirty = tab.model.getValue() !== text;
  drawTabs();
}

function rereadProjectTabs() {
  const root = currentProject();
  for (const tab of tabs) {
    if (tab.root !== root) continue;
    rereading.add(tab.path);
    toHost({ type: 'shell.readFile', path: tab.path });
  }
}

// Without unsaved changes a closed tab leaves nothing behind; `ask` guards those with changes.
function removeTab(tab) {
  const index = tabs.indexOf(tab);
  if (index < 0) return;
  tabs.splice(index, 1);
  const wasActive = active === tab;
  if (wasActive) active = null;
  if (editor && wasActive) editor.setModel(null);
  tab.model.dispose();
  if (!wasActive) return;
  const next = nextActiveIndex(index, tabs.length + 1);
  if (next >= 0) activateTab(tabs[next]);
  else disposeEditor();
}

async function closeTab(tab) {
  if (tab.dirty && !(await confirmText(`Файл ${tab.path} изменён и не сохранён. Закрыть без сохранения?`))) return;
  removeTab(tab);
  drawTabs();
}

function drawTabs() {
  const strip = byId('etabs');
  strip.textContent = '';
  for (const tab of tabs) {
    const el = document.createElement('div');
    el.className = 'etab';
    el.classList.toggle('on', tab === active);
    el.classList.toggle('dirty', tab.dirty);
    el.title = tab.path;
    el.setAttribute('role', 'tab');
    el.setAttribute('aria-selected', String(tab === active));
    const label = document.createElement('span');
    label.className = 'etab-t';
    label.textContent = tabLabel(tab.path);
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'tab-x';
    close.title = 'Закрыть';
    close.setAttribute('aria-label', 'Закрыть');
    close.addEventListener('click', (e) => {
      e.stopPropagation();
      closeTab(tab);
    });
    el.append(label, close);
    el.addEventListener('click', () => activateTab(tab));
    strip.appendChild(el);
  }
  const on = strip.querySelector('.etab.on');
  if (on) on.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

// The text that goes out is remembered per save: what the user types while it is on its way
// stays unsaved when the host confirms.
function saveActive() {
  const tab = active;
  if (!tab || tab.readOnly) return;
  if (tab.root !== currentProject()) {
    alertText(`Не сохранилось: файл ${tab.path} открыт из другого проекта`);
    return;
  }
  const text = tab.model.getValue();
  tab.saving.push(text);
  toHost({ type: 'shell.writeFile', path: tab.path, text });
}

function markSaved(m) {
  if (typeof m.path !== 'string') return;
  const tab = findTab(m.path);
  if (!tab) return;
  const text = tab.saving.length ? tab.saving.shift() : tab.model.getValue();
  if (m.ok === true) {
    tab.saved = text;
    tab.dirty = tab.model.getValue() !== text;
    drawTabs();
    return;
  }
  alertText(`Не сохранилось: ${typeof m.error === 'string' && m.error ? m.error : 'ошибка записи'}`);
}

function addToChat() {
  const tab = active;
  if (!tab || !editor) return;
  const range = editor.getSelection();
  const selection = range && !range.isEmpty()
    ? { startLine: range.startLineNumber, endLine: range.endLineNumber, text: tab.model.getValueInRange(range) }
    : null;
  toHost(attachTextMessage(tab.path, selection, tab.model.getValue()));
}

// The file tree or the file menu asks for a file: its tab if open, else the host reads it.
export function openFile(path) {
  const tab = findTab(path);
  if (tab && editor) activateTab(tab);
  else toHost({ type: 'shell.readFile', path });
}

function refreshIfOpen(path) {
  const clean = writtenPath(path);
  const tab = findTab(clean);
  if (tab && !tab.dirty) toHost({ type: 'shell.readFile', path: clean });
}

// A renamed item takes its tabs along: each gets a model under the new address (so the
// language follows a new extension) with its text and unsaved changes kept.
function moveTabs({ root, from, to }) {
  for (const tab of tabs) {
    if (tab.root !== root) continue;
    const path = movedPath(tab.path, from, to);
    if (path === null) continue;
    const old = tab.model;
    const view = tab === active && editor ? editor.saveViewState() : tab.view;
    tab.path = path;
    attachModel(tab, newModel(root, path, old.getValue()));
    tab.dirty = tab.model.getValue() !== tab.saved;
    if (tab === active && editor) {
      editor.setModel(tab.model);
      if (view) editor.restoreViewState(view);
    }
    old.dispose();
  }
  drawTabs();
}

// The item went to the Trash: its tabs close without asking.
function dropTabsUnder({ root, path }) {
  for (const tab of tabs.filter((t) => t.root === root && isAtOrUnder(t.path, path))) removeTab(tab);
  drawTabs();
}

// A file that is gone from its folder's listing closes its tab, unless the tab holds unsaved
// changes: those stay, so saving puts the file back.
function dropVanishedTabs({ root, dir, present }) {
  const gone = tabs.filter((t) => t.root === root && !t.dirty && directlyIn(t.path, dir) && !present.has(t.path));
  if (!gone.length) return;
  for (const tab of gone) removeTab(tab);
  drawTabs();
}

handleShell('shell.file', (m) => {
  if (typeof m.path !== 'string' || m.path === '') return;
  openInEditor(m.path, typeof m.text === 'string' ? m.text : '', m.binary === true);
});
handleShell('shell.saved', markSaved);
on('file-written', refreshIfOpen);
on('project-restored', rereadProjectTabs);
on('open-file', openFile);
on('paths-moved', moveTabs);
on('paths-deleted', dropTabsUnder);
on('folder-listed', dropVanishedTabs);
