// The side bar: the host's projects with their conversations, the search over them, the rows
// that start conversations and projects, and the menus of projects, conversations and files.
// The host owns the lists; the side bar asks, shows and forwards the user's choices.
import { h } from '../common/markup.js';
import { hasAction, runAction } from './actions.js';
import { copyText } from './clipboard.js';
import { toHost } from './host-link.js';
import { on } from './hub.js';
import { icon } from './icons.js';
import { openItems } from './open-items.js';
import { confirmText, promptText } from './page-dialogs.js';
import { pickFolder } from './pick-folder.js';
import { popMenu } from './popup-menu.js';
import { currentProject } from './project.js';
import { handleShell } from './shell-messages.js';
import { buildAddMenu, buildConversationMenu, buildFileMenu, buildProjectMenu } from './sidebar-menus.js';
import * as model from './sidebar-rules.js';
import './sidebar-icons.js';

export const sidebar = model.createSidebarState();

const byId = (id) => document.getElementById(id);

function storedTree() {
  try {
    return localStorage.getItem(model.TREE_KEY);
  } catch {
    return null;
  }
}

const tree = model.readTree(storedTree());

function storeTree() {
  try {
    localStorage.setItem(model.TREE_KEY, JSON.stringify(tree));
  } catch {
    /* expansion then lasts for this page's life only */
  }
}

export const newChat = () => runAction('new_chat');

// Each project is asked once per stay; leaving the project clears the mark (sidebar-rules.js).
export function loadSessions(path) {
  if (model.claimLoad(sidebar, path)) toHost({ type: 'shell.listSessions', path });
}

export function projectMenu(project, x, y) {
  popMenu(x, y, buildProjectMenu(project, {
    send: toHost,
    ask: promptText,
    openItems,
    deleteProject: hasAction('delete_project') ? (path) => runAction('delete_project', path) : undefined,
  }));
}

// where: { current, path } of the conversation's project.
export function chatMenu(conversation, where, x, y) {
  popMenu(x, y, buildConversationMenu(conversation, where, { send: toHost, ask: promptText, confirm: confirmText }));
}

// entry: a row of the file tree ({ path, dir }), or { path: '' } for the project folder.
export function fileMenu(entry, x, y) {
  popMenu(x, y, buildFileMenu(entry, {
    project: currentProject(),
    send: toHost,
    copy: copyText,
    openItems,
    openInEditor: (rel) => runAction('open_in_editor', rel),
    create: (e, kind) => runAction('tree_create', e, kind),
    rename: (e) => runAction('tree_rename', e),
    remove: (e) => runAction('tree_delete', e),
  }));
}

function toggleExpanded(path) {
  tree[path] = !model.isExpanded(tree, path, sidebar.current);
  storeTree();
  drawSidebar();
}

function item(className, iconKey, label, tip) {
  const row = h('div', { class: `sb-item ${className}` });
  const ic = h('span', { class: 'sb-ic' });
  ic.appendChild(icon(iconKey));
  row.append(ic, h('span', { class: 'sb-t', text: label }));
  if (tip) row.title = tip;
  return row;
}

function smallButton(className, tip, content) {
  const button = h('button', { class: `sb-btn ${className}` });
  button.type = 'button';
  button.title = tip;
  button.setAttribute('aria-label', tip);
  if (typeof content === 'string') button.textContent = content;
  else button.appendChild(content);
  return button;
}

function projectRow(r) {
  const project = { path: r.path, name: r.name };
  const row = item(`proj${r.current ? ' cur' : ''}`, 'folder', r.name, r.tip);
  row.setAttribute('role', 'treeitem');
  row.setAttribute('aria-expanded', String(r.expanded));
  const more = smallButton('sb-more', 'Действия с проектом', '⋯');
  const chev = smallButton(`sb-chev${r.expanded ? ' open' : ''}`, r.expanded ? 'Свернуть' : 'Показать беседы', icon('chevron'));
  row.append(more, chev);
  more.addEventListener('click', (e) => {
    e.stopPropagation();
    const box = more.getBoundingClientRect();
    projectMenu(project, box.left, box.bottom + 4);
  });
  chev.addEventListener('click', (e) => {
    e.stopPropagation();
    toggleExpanded(r.path);
  });
  row.addEventListener('click', () => {
    if (r.current) toggleExpanded(r.path);
    else toHost({ type: 'shell.openProject', path: r.path });
  });
  row.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    projectMenu(project, e.clientX, e.clientY);
  });
  return row;
}

function sessionRow(r) {
  const s = r.session;
  const row = item(`conv${r.selected ? ' sel' : ''}`, 'chat', model.conversationTitle(s), model.conversationTitle(s));
  row.setAttribute('role', 'treeitem');
  if (s.waiting) {
    const mark = h('span', { class: 'sb-wait' });
    mark.title = 'Агент ждёт вашего ответа в этой беседе';
    row.appendChild(mark);
  } else if (s.busy) {
    const mark = h('span', { class: 'sb-busy' });
    mark.title = 'Агент работает в этой беседе';
    row.appendChild(mark);
  }
  const where = { current: r.current, path: r.path };
  row.addEventListener('click', () => {
    toHost(r.current ? { type: 'shell.openSession', id: s.id } : { type: 'shell.openSession', id: s.id, path: r.path });
  });
  row.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    chatMenu(s, where, e.clientX, e.clientY);
  });
  return row;
}

const DRAW = {
  newProject: () => item('proj cur inert', 'folder', 'Новый проект', 'Папка появится с первой задачей — по её названию'),
  fresh: (r) => item(`conv sel fresh${r.path ? '' : ' top'}`, 'plus', model.FRESH_TITLE,
    'Открыта сейчас — в списке появится с первым сообщением'),
  note: (r) => h('div', { class: 'sb-note', text: r.text }),
  project: projectRow,
  session: sessionRow,
  start: (r) => {
    const row = item('conv start', 'plus', 'Начать беседу', 'Новая беседа в этом проекте');
    row.addEventListener('click', () => toHost({ type: 'shell.openProject', path: r.path }));
    return row;
  },
};

export function drawSidebar() {
  const { rows, load } = model.sidebarRows(sidebar, tree, byId('search').value);
  for (const path of load) loadSessions(path);
  byId('projects').replaceChildren(...rows.map((r) => DRAW[r.kind](r)));
}

export function setCrumbs() {
  const c = model.crumbs(sidebar);
  byId('crumbProject').textContent = c.project;
  byId('crumbChat').textContent = c.chat;
  byId('crumbSep').hidden = !c.sep;
}

handleShell('shell.projects', (m) => {
  model.applyProjects(sidebar, m);
  drawSidebar();
  setCrumbs();
});
handleShell('shell.projectSessions', (m) => {
  model.applyProjectSessions(sidebar, m);
  drawSidebar();
});
handleShell('shell.sessions', (m) => {
  model.applySessions(sidebar, m);
  drawSidebar();
  setCrumbs();
});

on('file-menu', (at) => {
  if (at && at.entry && typeof at.entry === 'object') fileMenu(at.entry, at.x, at.y);
});

function wireSidebar() {
  byId('search').addEventListener('input', () => {
    drawSidebar();
    for (const path of model.searchLoads(sidebar, byId('search').value)) loadSessions(path);
  });
  byId('newChat').addEventListener('click', newChat);
  byId('openProject').addEventListener('click', () => {
    const box = byId('openProject').getBoundingClientRect();
    popMenu(box.left, box.bottom + 4, buildAddMenu({ send: toHost, pickFolder }));
  });
  byId('connectorsBtn').addEventListener('click', () => runAction('connectors'));
  drawSidebar();
}

wireSidebar();
