import test from 'node:test';
import assert from 'node:assert/strict';
import {
  applyProjects, applyProjectSessions, applySessions, claimLoad, createSidebarState, crumbs,
  isExpanded, projectSummary, projectTooltip, readTree, searchLoads, sidebarRows,
} from '../app/sidebar-rules.js';

const A = '/Users/anna/Zezodo/лендинг';
const B = '/Users/anna/Zezodo/shop';
const C = '/Users/anna/work/blog';
const conv = (id, title, extra = {}) => ({ id, title, busy: false, waiting: false, ...extra });

// Current project A with two conversations; B has a cached list, C has none yet.
function fixture() {
  const s = createSidebarState();
  applyProjects(s, {
    items: [{ path: A, name: 'лендинг' }, { path: B, name: 'shop' }, { path: C, name: 'blog' }], current: A,
  });
  applySessions(s, { items: [conv('a1', 'Шапка сайта'), conv('a2', '')], current: 'a1', files: 21 });
  applyProjectSessions(s, { path: B, items: [conv('b1', 'Календарь'), conv('b2', 'Оплата')], files: 7000 });
  return s;
}

// A compact picture of the rows: kind, then what identifies it.
function picture({ rows }) {
  return rows.map((r) => {
    switch (r.kind) {
      case 'project': return `${r.expanded ? 'v' : '>'} ${r.name}${r.current ? ' *' : ''}`;
      case 'session': return `  ${r.session.id}${r.selected ? ' [sel]' : ''}`;
      case 'note': return `  (${r.text})`;
      case 'fresh': return r.path ? '  + fresh' : '+ fresh';
      default: return r.kind;
    }
  });
}

test('project summary counts conversations and files', () => {
  const cases = [
    [1, undefined, '1 беседа'],
    [3, 21, '3 беседы · 21 файл'],
    [0, 12, '0 бесед · 12 файлов'],
    [0, 7000, '0 бесед · 5000+ файлов'],
    [5, 5000, '5 бесед · 5000+ файлов'],
    [2, 4999, '2 беседы · 4999 файлов'],
    [22, 3, '22 беседы · 3 файла'],
    [11, 0, '11 бесед · 0 файлов'],
  ];
  for (const [n, files, expected] of cases) assert.equal(projectSummary(n, files), expected, `${n}/${files}`);
});

test('expansion: stored entries win, the current project is open by default', () => {
  const cases = [
    ['{}', A, A, true],
    ['{}', B, A, false],
    [JSON.stringify({ [A]: false }), A, A, false],
    [JSON.stringify({ [B]: true }), B, A, true],
    ['not json', A, A, true],
    ['[1,2]', B, A, false],
    ['null', A, '', false],
  ];
  for (const [stored, path, current, expected] of cases) {
    assert.equal(isExpanded(readTree(stored), path, current), expected, `${stored} ${path}`);
  }
});

test('drawing the list: fresh rows, loading, summaries and the empty cases', () => {
  const cases = [
    ['current project with an open conversation', fixture(), {}, [
      'v лендинг *', '  a1 [sel]', '  a2', '> shop', '> blog']],
    ['no open conversation: the fresh row heads the current project', (() => {
      const s = fixture();
      applySessions(s, { items: [conv('a1', 'Шапка сайта')], current: '' });
      return s;
    })(), {}, ['v лендинг *', '  + fresh', '  a1', '> shop', '> blog']],
    ['no current project: inert new-project row and the fresh row first', (() => {
      const s = fixture();
      applyProjects(s, { items: [{ path: B, name: 'shop' }], current: '' });
      return s;
    })(), {}, ['newProject', '+ fresh', '> shop']],
    ['expanded projects that are not current: cached list, else loading', fixture(),
      { [B]: true, [C]: true, [A]: false },
      ['> лендинг *', 'v shop', '  b1', '  b2', 'v blog', '  (Загружаю…)']],
    ['the project list is empty while a project is current', (() => {
      const s = createSidebarState();
      applyProjects(s, { items: [], current: A });
      return s;
    })(), {}, ['  (Проектов пока нет — начните беседу, папка появится сама)']],
    ['a project without conversations shows its summary and a start row', (() => {
      const s = fixture();
      applyProjectSessions(s, { path: C, items: [], files: 12 });
      return s;
    })(), { [C]: true }, ['v лендинг *', '  a1 [sel]', '  a2', '> shop', 'v blog', '  (0 бесед · 12 файлов)', 'start']],
  ];
  for (const [name, state, tree, expected] of cases) {
    assert.deepEqual(picture(sidebarRows(state, tree, '')), expected, name);
  }
  const expanded = sidebarRows(fixture(), { [B]: true, [C]: true }, '');
  assert.deepEqual(expanded.load, [B, C], 'expanded projects that are not current are asked for');
});

test('search keeps matching projects and conversations, and the current project always', () => {
  const cases = [
    ['by conversation title, case-insensitive', 'КАЛЕН', ['v лендинг *', '  (Ничего не нашлось)', 'v shop', '  b1']],
    ['by project name: the project shows collapsed', 'sho', ['v лендинг *', '  (Ничего не нашлось)', '> shop']],
    ['matches in the current project only', ' шапка ', ['v лендинг *', '  a1 [sel]']],
    ['a project name here, a conversation title there', 'лен', ['v лендинг *', '  (Ничего не нашлось)', 'v shop', '  b1']],
    ['no match anywhere', 'zzz', ['v лендинг *', '  (Ничего не нашлось)']],
  ];
  for (const [name, query, expected] of cases) {
    const s = fixture();
    assert.deepEqual(picture(sidebarRows(s, { [A]: false }, query)), expected, name);
  }
  // An untitled conversation is not found by the words it is shown with.
  assert.deepEqual(picture(sidebarRows(fixture(), {}, 'новая')), ['v лендинг *', '  (Ничего не нашлось)']);
  assert.deepEqual(searchLoads(fixture(), 'x'), [C], 'only projects neither current nor cached are asked for');
  assert.deepEqual(searchLoads(fixture(), '   '), [], 'a blank query asks for nothing');
});

test('conversations are asked for once per stay in another project', () => {
  const s = fixture();
  assert.equal(claimLoad(s, C), true);
  assert.equal(claimLoad(s, C), false, 'asked already');
  assert.equal(claimLoad(s, B), false, 'cached');
  // Staying in C and leaving it forgets its mark; staying in B and leaving it forgets its cache.
  for (const [stay, then] of [[C, A], [B, A]]) {
    applyProjects(s, { items: s.projects, current: stay });
    assert.equal(s.session, '');
    applyProjects(s, { items: s.projects, current: then });
    assert.equal(claimLoad(s, stay), true, `${stay} is asked again after leaving it`);
  }
  // The list sent again for the same project keeps what the host listed for it.
  applySessions(s, { items: [conv('a3', 'Новая')], current: 'a3' });
  applyProjects(s, { items: s.projects, current: A });
  assert.deepEqual([s.sessions.map((c) => c.id), s.session], [['a3'], 'a3']);
});

test('a new current project shows its cached conversations until the host lists them', () => {
  const s = fixture();
  applyProjects(s, { items: s.projects, current: B });
  assert.deepEqual(s.sessions.map((c) => c.id), ['b1', 'b2']);
  applyProjects(s, { items: s.projects, current: C });
  assert.deepEqual(s.sessions, [], 'nothing of the project left behind shows under the new one');
});

test('host lists are taken as sent, without entries that cannot be drawn', () => {
  const s = createSidebarState();
  applyProjects(s, { items: [null, 'x', { name: 'no path' }, { path: A, name: 5 }, { path: B, name: 'shop' }] });
  assert.deepEqual(s.projects, [{ path: A, name: '' }, { path: B, name: 'shop' }]);
  assert.equal(s.current, '');
  applySessions(s, { items: [{ id: 'x', title: null, busy: 'yes', waiting: true }, { title: 'без id' }], files: 3 });
  assert.deepEqual(s.sessions, [{ id: 'x', title: '', busy: false, waiting: true }]);
  assert.equal(s.files.size, 0, 'a file count without a current project is not kept');
  applyProjectSessions(s, { path: B, items: 'nope', files: -1 });
  assert.deepEqual(s.cached.get(B), []);
  assert.equal(s.files.has(B), false);
  applyProjects(s, {});
  assert.deepEqual(s.projects, []);
});

test('tooltips and crumbs', () => {
  const s = fixture();
  assert.equal(projectTooltip(s, s.projects[0]), '~/Zezodo/лендинг — текущий проект\n2 беседы · 21 файл');
  assert.equal(projectTooltip(s, s.projects[1]), '~/Zezodo/shop\n2 беседы · 5000+ файлов');
  assert.equal(projectTooltip(s, s.projects[2]), '~/work/blog');
  const cases = [
    ['project and conversation', fixture(), { project: 'лендинг', chat: 'Шапка сайта', sep: true }],
    ['untitled open conversation', (() => {
      const x = fixture();
      applySessions(x, { items: [conv('a2', '')], current: 'a2' });
      return x;
    })(), { project: 'лендинг', chat: 'Новая беседа', sep: true }],
    ['no open conversation', (() => {
      const x = fixture();
      applySessions(x, { items: [], current: '' });
      return x;
    })(), { project: 'лендинг', chat: '', sep: false }],
    ['current project missing from the list', (() => {
      const x = fixture();
      applyProjects(x, { items: [], current: C });
      return x;
    })(), { project: 'Zorevo RI', chat: '', sep: false }],
  ];
  for (const [name, state, expected] of cases) assert.deepEqual(crumbs(state), expected, name);
});
