import test from 'node:test';
import assert from 'node:assert/strict';
import { buildAddMenu, buildConversationMenu, buildFileMenu, buildProjectMenu } from '../app/sidebar-menus.js';

const labels = (items) => items.map((i) => (i.sep ? '—' : `${i.t}${i.danger ? ' !' : ''}`));
const find = (items, label) => items.find((i) => i.t === label);

function recorder(extra = {}) {
  const r = { sent: [], calls: [] };
  r.ctx = {
    send: (m) => r.sent.push(m),
    copy: (t) => r.calls.push(['copy', t]),
    openItems: (path, isFolder) => [{ t: `open-in ${path} ${isFolder ? 'folder' : 'file'}`, run: () => {} }],
    ...extra,
  };
  return r;
}

test('project menu: new conversation, open-in items, removal and deletion', () => {
  const project = { path: '/Users/a/Zezodo/site', name: 'site' };
  const withDialog = recorder({ deleteProject: (p) => withDialog.calls.push(['delete', p]) });
  const items = buildProjectMenu(project, withDialog.ctx);
  assert.deepEqual(labels(items), [
    'Новая беседа здесь', 'Переименовать…', '—', 'open-in /Users/a/Zezodo/site folder', '—', 'Убрать из списка !',
    'Удалить проект… !',
  ]);
  for (const label of ['Новая беседа здесь', 'Убрать из списка', 'Удалить проект…']) find(items, label).run();
  assert.deepEqual(withDialog.sent, [
    { type: 'shell.openProject', path: project.path },
    { type: 'shell.removeProject', path: project.path },
  ]);
  assert.deepEqual(withDialog.calls, [['delete', project.path]]);
  assert.equal(find(items, 'Убрать из списка').d, 'Папка и беседы на диске останутся');

  const without = buildProjectMenu(project, recorder().ctx);
  assert.equal(find(without, 'Удалить проект…'), undefined, 'no deletion item without the deletion dialog');
});

test('project menu: renaming sends the trimmed new name, and nothing for a blank or unchanged one', async () => {
  const project = { path: '/Users/a/Zezodo/site', name: 'site' };
  for (const [answer, sent] of [
    ['  Кофейня  ', [{ type: 'shell.renameProject', path: project.path, name: 'Кофейня' }]],
    ['   ', []], [null, []], ['site', []],
  ]) {
    const asked = [];
    const r = recorder({ ask: async (q, v) => { asked.push([q, v]); return answer; } });
    await find(buildProjectMenu(project, r.ctx), 'Переименовать…').run();
    assert.deepEqual(asked, [['Название проекта', 'site']]);
    assert.deepEqual(r.sent, sent, String(answer));
  }
});

test('project menu without a deletion dialog', () => {
  const project = { path: '/Users/a/Zezodo/site', name: 'site' };
  const without = buildProjectMenu(project, recorder().ctx);
  assert.equal(find(without, 'Удалить проект…'), undefined, 'no deletion item without the deletion dialog');
});

test('conversation menu: open everywhere, rename and delete only in the current project', () => {
  const cases = [
    ['current project', { current: true, path: '/p' }, ['Открыть', 'Переименовать…', '—', 'Удалить беседу !'],
      { type: 'shell.openSession', id: 's1' }],
    ['another project', { current: false, path: '/q' }, ['Открыть'],
      { type: 'shell.openSession', id: 's1', path: '/q' }],
  ];
  for (const [name, where, expected, open] of cases) {
    const r = recorder();
    const items = buildConversationMenu({ id: 's1', title: 'Шапка' }, where, r.ctx);
    assert.deepEqual(labels(items), expected, name);
    find(items, 'Открыть').run();
    assert.deepEqual(r.sent, [open], name);
  }
});

test('renaming sends a trimmed, non-blank title; cancel sends nothing', async () => {
  const cases = [
    ['  Новое имя  ', [{ type: 'shell.renameSession', id: 's1', title: 'Новое имя' }]],
    ['   ', []],
    ['', []],
    [null, []],
  ];
  for (const [answer, expected] of cases) {
    const asked = [];
    const r = recorder({ ask: async (q, v) => { asked.push([q, v]); return answer; } });
    await find(buildConversationMenu({ id: 's1', title: 'Шапка' }, { current: true, path: '/p' }, r.ctx), 'Переименовать…').run();
    assert.deepEqual(asked, [['Название беседы', 'Шапка']]);
    assert.deepEqual(r.sent, expected, JSON.stringify(answer));
  }
});

test('deleting asks with the shown title and sends only when confirmed', async () => {
  const cases = [
    ['Шапка', true, 'Удалить беседу «Шапка»? Переписку не вернуть.', [{ type: 'shell.deleteSession', id: 's1' }]],
    ['', true, 'Удалить беседу «Новая беседа»? Переписку не вернуть.', [{ type: 'shell.deleteSession', id: 's1' }]],
    ['Шапка', false, 'Удалить беседу «Шапка»? Переписку не вернуть.', []],
  ];
  for (const [title, yes, question, expected] of cases) {
    const asked = [];
    const r = recorder({ confirm: async (q) => { asked.push(q); return yes; } });
    await find(buildConversationMenu({ id: 's1', title }, { current: true, path: '/p' }, r.ctx), 'Удалить беседу').run();
    assert.deepEqual(asked, [question]);
    assert.deepEqual(r.sent, expected);
  }
});

test('file menu by entry: file, folder, project folder, no project', () => {
  const cases = [
    ['a file', '/p', { path: 'src/app.js', dir: false }, [
      'Добавить в чат', 'Открыть в редакторе', '—', 'Новый файл', 'Новая папка', '—', 'open-in /p/src/app.js file',
      'Скопировать относительный путь', '—', 'Переименовать', 'Удалить !']],
    ['a folder', '/p', { path: 'src', dir: true }, [
      'Добавить в чат', '—', 'Новый файл', 'Новая папка', '—', 'open-in /p/src folder',
      'Скопировать относительный путь', '—', 'Переименовать', 'Удалить !']],
    ['the project folder', '/p', { path: '' }, ['Новый файл', 'Новая папка', '—', 'open-in /p folder']],
    ['no project', '', { path: '' }, ['Новый файл', 'Новая папка']],
  ];
  for (const [name, project, entry, expected] of cases) {
    assert.deepEqual(labels(buildFileMenu(entry, recorder({ project }).ctx)), expected, name);
  }
});

test('file menu items act on the entry', () => {
  const entry = { path: 'src/app.js', name: 'app.js', dir: false };
  const r = recorder({ project: '/p' });
  for (const name of ['openInEditor', 'create', 'rename', 'remove']) {
    r.ctx[name] = (...args) => r.calls.push([name, ...args]);
  }
  const items = buildFileMenu(entry, r.ctx);
  for (const item of items) if (item.run && !item.t.startsWith('open-in')) item.run();
  assert.deepEqual(r.sent, [{ type: 'shell.attachPaths', paths: ['/p/src/app.js'] }]);
  assert.deepEqual(r.calls, [
    ['openInEditor', 'src/app.js'], ['create', entry, 'file'], ['create', entry, 'folder'],
    ['copy', 'src/app.js'], ['rename', entry], ['remove', entry],
  ]);
  const tips = Object.fromEntries(items.filter((i) => i.d).map((i) => [i.t, i.d]));
  assert.deepEqual(tips, {
    'Добавить в чат': 'Содержимое файла — в контекст задачи',
    'Скопировать относительный путь': 'src/app.js',
    'Удалить': 'В Корзину, если получится',
  });
  assert.deepEqual(items.filter((i) => i.kbd).map((i) => [i.t, i.kbd]), [['Переименовать', 'F2'], ['Удалить', '⌫']]);
  const folder = buildFileMenu({ path: 'src', dir: true }, recorder({ project: '/p' }).ctx);
  assert.equal(find(folder, 'Добавить в чат').d, 'Список файлов папки — в контекст задачи');
});

test('the "+" menu starts a project or opens a folder', () => {
  const r = recorder({ pickFolder: () => r.calls.push(['pick']) });
  const items = buildAddMenu(r.ctx);
  assert.deepEqual(items.map((i) => [i.t, i.ic, i.d]), [
    ['Новый проект', 'folderPlus', 'Папка в ~/Zezodo — по названию первой задачи'],
    ['Открыть папку…', 'folder', 'Работать в своей папке'],
  ]);
  for (const item of items) item.run();
  assert.deepEqual(r.sent, [{ type: 'shell.newProject' }]);
  assert.deepEqual(r.calls, [['pick']]);
});
