import test from 'node:test';
import assert from 'node:assert/strict';
import { placeRoot, placeSub } from '../app/menu-place.js';
import { buildChatMenu, buildOpenItems, workingFolder } from '../app/menu-items.js';

test('menus stay inside the window', () => {
  const W = 1000;
  const H = 700;
  const roots = [
    ['room on the right', [100, 100, 250, 200], { left: 100, top: 100 }],
    ['crossing the right edge opens leftwards', [900, 100, 250, 200], { left: 650, top: 100 }],
    ['no room on either side keeps 8 px', [100, 100, 995, 200], { left: 8, top: 100 }],
    ['low point is lifted', [100, 650, 250, 200], { left: 100, top: 492 }],
    ['above the top is pushed down', [100, -20, 250, 200], { left: 100, top: 8 }],
    ['taller than the window stays at the top', [100, 300, 250, 900], { left: 100, top: 8 }],
  ];
  for (const [name, [x, y, w, h], expected] of roots) assert.deepEqual(placeRoot(x, y, w, h, W, H), expected, name);
  const row = { left: 600, right: 850, top: 300 };
  const subs = [
    ['beside the row, 5 px higher', { left: 100, right: 350, top: 300 }, 250, 100, { left: 352, top: 295 }],
    ['on the row\'s left when no room', row, 250, 100, { left: 348, top: 295 }],
    ['clamped at the bottom', { left: 100, right: 350, top: 680 }, 250, 100, { left: 352, top: 592 }],
  ];
  for (const [name, r, w, h, expected] of subs) assert.deepEqual(placeSub(r, w, h, W, H), expected, name);
});

const labels = (items) => items.map((i) => (i.sep ? '—' : i.sub ? `${i.t} [${i.sub.map((s) => s.t).join(', ')}]` : i.t));

function recorder(extra = {}) {
  const sent = [];
  const copied = [];
  const terminals = [];
  return {
    sent, copied, terminals,
    ctx: { send: (m) => sent.push(m), copy: (t) => copied.push(t), ...extra },
  };
}

test('open-in items follow the installed applications', () => {
  const code = { id: 'code', name: 'Code', icon: 'data:code' };
  const iterm = { id: 'iterm', name: 'iTerm', icon: 'data:iterm', terminal: true };
  const finder = { id: 'finder', name: 'Finder', icon: 'data:finder', system: true };
  const cases = [
    ['no applications', [], false, ['Показать в Finder', '—', 'Скопировать путь']],
    ['editors and terminals', [code, iterm, finder], false,
      ['Открыть в [Code]', 'Внешний терминал [iTerm]', 'Показать в Finder', '—', 'Скопировать путь']],
    ['with the terminal pane', [iterm], true,
      ['Открыть терминал здесь', 'Внешний терминал [iTerm]', 'Показать в Finder', '—', 'Скопировать путь']],
  ];
  for (const [name, apps, withPane, expected] of cases) {
    const { ctx } = recorder({ apps, terminalHere: withPane ? () => {} : undefined });
    assert.deepEqual(labels(buildOpenItems('/Users/a/p/src/x.js', false, ctx)), expected, name);
  }

  const r = recorder({ apps: [code, iterm, finder] });
  r.ctx.terminalHere = (folder) => r.terminals.push(folder);
  const items = buildOpenItems('/Users/a/p/src/x.js', false, r.ctx);
  for (const item of items) if (item.run) item.run();
  items[1].sub[0].run();
  items[2].sub[0].run();
  assert.deepEqual(r.terminals, ['/Users/a/p/src']);
  assert.deepEqual(r.sent, [
    { type: 'shell.reveal', path: '/Users/a/p/src/x.js' },
    { type: 'shell.openWith', app: 'code', path: '/Users/a/p/src/x.js' },
    { type: 'shell.openWith', app: 'iterm', path: '/Users/a/p/src' },
  ]);
  assert.deepEqual(r.copied, ['/Users/a/p/src/x.js'], 'the path is copied unshortened');
  assert.equal(items[0].d, '~/p/src');
  assert.equal(items[3].img, 'data:finder');
  assert.equal(items.at(-1).d, '~/p/src/x.js');
});

test('the working folder of a path', () => {
  const cases = [
    ['/a/b/c.txt', false, '/a/b'],
    ['/a/b', true, '/a/b'],
    ['/c.txt', false, '/'],
    ['c.txt', false, ''],
  ];
  for (const [path, folder, expected] of cases) assert.equal(workingFolder(path, folder), expected, path);
});

test('the chat menu is built from what lay under the pointer', () => {
  const open = ['Открыть терминал здесь', '—', 'Скопировать путь'];
  const cases = [
    ['nothing under the pointer', {}, []],
    ['a file row', { path: 'src/a.js' }, ['Открыть в редакторе', 'Добавить в чат', '—', ...open]],
    ['selected text', { selection: 'abc' }, ['Скопировать', 'Добавить в чат']],
    ['a code block', { code: 'ls' }, ['Скопировать код']],
    ['selection wins over the code block', { selection: 'l', code: 'ls' }, ['Скопировать', 'Добавить в чат']],
    ['a file row and a selection', { path: 'a', selection: 's' },
      ['Открыть в редакторе', 'Добавить в чат', '—', ...open, '—', 'Скопировать', 'Добавить в чат']],
    ['a file row and a code block', { path: 'a', code: 'c' },
      ['Открыть в редакторе', 'Добавить в чат', '—', ...open, '—', 'Скопировать код']],
  ];
  const openItems = () => [{ t: 'Открыть терминал здесь' }, { sep: true }, { t: 'Скопировать путь' }];
  for (const [name, under, expected] of cases) {
    const { ctx } = recorder({ project: '/p', openItems, openInEditor: () => {}, copyLabel: '⌘C' });
    assert.deepEqual(labels(buildChatMenu(under, ctx)), expected, name);
  }
});

test('chat menu items send the full path and the selection', () => {
  for (const [project, full] of [['/Users/a/site', '/Users/a/site/src/a.js'], ['', 'src/a.js']]) {
    const edited = [];
    const openedFor = [];
    const r = recorder({
      project,
      openItems: (path, isFolder) => { openedFor.push([path, isFolder]); return []; },
      openInEditor: (p) => edited.push(p),
      copyLabel: 'Ctrl+C',
    });
    const items = buildChatMenu({ path: 'src/a.js', selection: 'выбор' }, r.ctx);
    for (const item of items) if (item.run) item.run();
    assert.deepEqual(edited, ['src/a.js']);
    assert.deepEqual(openedFor, [[full, false]]);
    assert.deepEqual(r.sent, [
      { type: 'shell.attachPaths', paths: [full] },
      { type: 'shell.attachText', name: 'выделенный текст', content: 'выбор' },
    ]);
    assert.deepEqual(r.copied, ['выбор']);
    assert.equal(items.find((i) => i.t === 'Скопировать').kbd, 'Ctrl+C');
  }
});
