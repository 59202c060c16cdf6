// What the side bar knows of the host's lists and what it draws from them, without the page:
// the DOM module turns the row descriptions into elements. node --test loads this file.
import { plural, tilde } from './text.js';

export const TREE_KEY = 'zezodo.tree';
export const FILES_CAP = 5000;
export const FRESH_TITLE = 'Новая беседа';

export function createSidebarState() {
  return {
    projects: [], // { path, name }, in the host's order
    current: '', // the current project's folder, '' when none is current
    sessions: [], // conversations of the current project
    session: '', // the open conversation's id
    cached: new Map(), // project path → conversations, for projects that are not current
    files: new Map(), // project path → number of files
    asked: new Set(), // project paths whose conversations were asked for
  };
}

const text = (v) => (typeof v === 'string' ? v : '');
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function projectsOf(items) {
  if (!Array.isArray(items)) return [];
  return items.filter((p) => isObject(p) && typeof p.path === 'string' && p.path !== '')
    .map((p) => ({ path: p.path, name: text(p.name) }));
}

function conversationsOf(items) {
  if (!Array.isArray(items)) return [];
  return items.filter((s) => isObject(s) && (typeof s.id === 'string' || typeof s.id === 'number'))
    .map((s) => ({ id: s.id, title: text(s.title), busy: s.busy === true, waiting: s.waiting === true }));
}

const isCount = (n) => typeof n === 'number' && Number.isFinite(n) && n >= 0;

// shell.projects. A project the user leaves forgets its cached conversations and its asked mark:
// new ones may have appeared while it was current, so expanding it later asks again.
export function applyProjects(state, m) {
  const next = text(m.current);
  const previous = state.current;
  if (previous !== '' && next !== previous) {
    state.cached.delete(previous);
    state.asked.delete(previous);
  }
  state.projects = projectsOf(m.items);
  state.current = next;
  if (next !== previous) {
    // Until the host lists the new project's conversations, the old project's must not show
    // (and open) under its name; what is cached for it stands in.
    state.sessions = state.cached.get(next) || [];
    state.session = '';
  }
}

export function applyProjectSessions(state, m) {
  const path = text(m.path);
  if (path === '') return;
  state.cached.set(path, conversationsOf(m.items));
  if (isCount(m.files)) state.files.set(path, m.files);
}

export function applySessions(state, m) {
  if (isCount(m.files) && state.current !== '') state.files.set(state.current, m.files);
  state.sessions = conversationsOf(m.items);
  state.session = typeof m.current === 'string' || typeof m.current === 'number' ? m.current : '';
}

// Whether a project's conversations should be asked for now; marks it asked when so.
export function claimLoad(state, path) {
  if (state.cached.has(path) || state.asked.has(path)) return false;
  state.asked.add(path);
  return true;
}

// The stored expansion object; unreadable text counts as empty.
export function readTree(stored) {
  try {
    const value = JSON.parse(stored);
    return isObject(value) ? value : {};
  } catch {
    return {};
  }
}

// A project without a stored entry is expanded exactly when it is current.
export function isExpanded(tree, path, current) {
  return Object.prototype.hasOwnProperty.call(tree, path) ? tree[path] === true : path === current;
}

export const conversationTitle = (s) => s.title || FRESH_TITLE;

// "1 беседа", "3 беседы · 21 файл", "0 бесед · 5000+ файлов".
export function projectSummary(conversations, files) {
  let summary = plural(conversations, 'беседа', 'беседы', 'бесед');
  if (isCount(files)) {
    summary += ' · ';
    summary += files >= FILES_CAP ? `${FILES_CAP}+ файлов` : plural(files, 'файл', 'файла', 'файлов');
  }
  return summary;
}

export const normalQuery = (raw) => String(raw ?? '').trim().toLowerCase();

function conversationsFor(state, path) {
  if (path === state.current) return state.sessions;
  return state.cached.get(path) || [];
}

export function projectTooltip(state, project) {
  const isCurrent = project.path === state.current;
  let tip = tilde(project.path);
  if (isCurrent) tip += ' — текущий проект';
  const files = state.files.get(project.path);
  if (isCount(files)) tip += `\n${projectSummary(conversationsFor(state, project.path).length, files)}`;
  return tip;
}

// The rows of the project list, top to bottom, and the projects whose conversations the drawing
// needs. Row kinds: newProject, fresh, note, project, session, start.
export function sidebarRows(state, tree, rawQuery) {
  const query = normalQuery(rawQuery);
  const rows = [];
  const load = [];
  if (state.current === '') {
    rows.push({ kind: 'newProject' }, { kind: 'fresh', path: '' });
  }
  if (state.projects.length === 0 && state.current !== '') {
    rows.push({ kind: 'note', text: 'Проектов пока нет — начните беседу, папка появится сама' });
    return { rows, load };
  }
  for (const project of state.projects) {
    const isCurrent = project.path === state.current;
    const all = conversationsFor(state, project.path);
    const shown = query ? all.filter((s) => s.title.toLowerCase().includes(query)) : all;
    if (query && !isCurrent && !project.name.toLowerCase().includes(query) && shown.length === 0) continue;
    const expanded = query ? shown.length > 0 || isCurrent : isExpanded(tree, project.path, state.current);
    if (expanded && !isCurrent) load.push(project.path);
    rows.push({
      kind: 'project', path: project.path, name: project.name, current: isCurrent, expanded,
      tip: projectTooltip(state, project),
    });
    if (!expanded) continue;
    if (isCurrent && state.session === '' && !query) rows.push({ kind: 'fresh', path: project.path });
    for (const s of shown) {
      rows.push({
        kind: 'session', path: project.path, current: isCurrent, session: s,
        selected: isCurrent && s.id === state.session,
      });
    }
    if (shown.length > 0) continue;
    if (query) rows.push({ kind: 'note', text: 'Ничего не нашлось' });
    else if (!isCurrent && !state.cached.has(project.path)) rows.push({ kind: 'note', text: 'Загружаю…' });
    else {
      rows.push({ kind: 'note', text: projectSummary(0, state.files.get(project.path)) });
      rows.push({ kind: 'start', path: project.path });
    }
  }
  return { rows, load };
}

// The title bar's crumbs: the current project's name and the open conversation's title.
export function crumbs(state) {
  const project = state.current === '' ? null : state.projects.find((p) => p.path === state.current);
  const open = state.session === '' ? null : state.sessions.find((s) => s.id === state.session);
  return {
    project: project ? project.name : 'Zorevo RI',
    chat: open ? conversationTitle(open) : '',
    sep: Boolean(project && open),
  };
}

// Projects that a search has to cover: every one that is not current and not cached.
export function searchLoads(state, rawQuery) {
  if (normalQuery(rawQuery) === '') return [];
  return state.projects.filter((p) => p.path !== state.current && !state.cached.has(p.path)).map((p) => p.path);
}
