// The code pane against the scripted host: listings and files come from the test, while the
// native file commands and the watcher work on a real project folder in the temporary home.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { buildDir, pressKey, sleep, withModule } from './pane-helpers.mjs';

const CTRL = 2;
const entry = (path, dir = false) => ({ name: path.slice(path.lastIndexOf('/') + 1), path, dir });
const isList = (dir) => (m) => m.type === 'shell.listFiles' && m.dir === dir;
const count = (app, pred) => app.host.received.filter(pred).length;

// Waits for the n-th message (1-based) that matches.
async function nth(app, pred, n, ms = 10000) {
  return app.host.waitFor((m) => pred(m) && app.host.received.filter(pred).indexOf(m) === n - 1, ms);
}

const rows = (app, dir = '') => app.page.eval(`(() => {
  const box = ${JSON.stringify(dir)} === '' ? document.getElementById('tree')
    : document.querySelector('[data-children="${dir}"]');
  return [...box.children].filter((el) => el.classList.contains('node'))
    .map((el) => el.querySelector('.nm') ? el.querySelector('.nm').textContent : '[' + el.querySelector('input').value + ']');
})()`);
const dialogText = (app) => app.page.waitFor(`document.querySelector('.ask-veil .ask-text')?.textContent`);
const answer = (app, yes) => app.page.click(yes ? '.ask-veil .ask-yes' : '.ask-veil .ask-no');
const action = (app, name, ...args) => app.page.eval(withModule('actions.js',
  `m.runAction(${[JSON.stringify(name), ...args.map((a) => JSON.stringify(a))].join(', ')})`));
const tabs = (app) => app.page.eval(`[...document.querySelectorAll('#etabs .etab')].map((t) =>
  t.title + (t.classList.contains('on') ? '*' : '') + (t.classList.contains('dirty') ? ' ●' : ''))`);
const editorText = (app) => app.page.eval(`monaco.editor.getEditors()[0].getValue()`);

async function openProject(app) {
  const root = join(app.home, 'Zezodo', 'site');
  mkdirSync(join(root, 'src'), { recursive: true });
  mkdirSync(join(root, '.git'), { recursive: true });
  for (const name of ['src/a.ts', 'src/новый-файл', 'src/новый-файл-2', 'Readme.md', 'index.html']) {
    writeFileSync(join(root, name), `// ${name}\n`);
  }
  await app.host.send({ type: 'shell.projects', items: [{ path: root, name: 'site' }], current: root });
  await app.page.waitFor(withModule('project.js', `m.currentProject() === ${JSON.stringify(root)}`));
  return root;
}

async function start() {
  const app = await startApp({ buildDir });
  await app.host.waitFor((m) => m.type === 'shell.ready', 15000);
  return app;
}

const TOP = [entry('src', true), entry('Readme.md'), entry('index.html')];
const SRC = [entry('src/a.ts'), entry('src/новый-файл'), entry('src/новый-файл-2')];

test('the tree lists folders on demand and follows the disk', async () => {
  const app = await start();
  try {
    await action(app, 'tree_create', { path: '', name: '', dir: true }, 'file');
    assert.equal(await dialogText(app), 'Сначала откройте проект');
    await answer(app, true);
    const root = await openProject(app);
    assert.equal(count(app, isList('')), 0, 'a tree never shown is not loaded');
    await app.page.click('#viewSeg [data-view="code"]');
    await app.host.waitFor(isList(''));
    await app.host.send({ type: 'shell.files', dir: '', entries: TOP });
    await app.page.waitFor(`document.querySelectorAll('#tree .node').length === 3`);
    assert.deepEqual(await app.page.eval(`[...document.querySelectorAll('#tree .node')].map((r) =>
      [r.dataset.path, r.title, r.style.paddingLeft, r.firstElementChild.className])`),
    [['src', 'src', '8px', 'chev'], ['Readme.md', 'Readme.md', '8px', 'blank'], ['index.html', 'index.html', '8px', 'blank']]);

    await sleep(400);
    await app.page.click('#tree .node[data-path="src"]');
    await app.host.waitFor(isList('src'));
    await app.host.send({ type: 'shell.files', dir: 'src', entries: SRC });
    await app.page.waitFor(`document.querySelectorAll('[data-children="src"] .node').length === 3`);
    assert.equal(await app.page.eval(`document.querySelector('[data-path="src/a.ts"]').style.paddingLeft`), '22px');
    // Closing and opening again lists nothing new: the drawn box is kept.
    await app.page.click('#tree .node[data-path="src"]');
    assert.equal(await app.page.eval(`document.querySelector('[data-children="src"]').hidden`), true);
    await app.page.click('#tree .node[data-path="src"]');
    assert.equal(count(app, isList('src')), 1);

    // The native watcher reports changes; expanded folders are listed again, service folders never.
    writeFileSync(join(root, '.git', 'index'), 'x');
    writeFileSync(join(root, 'src', 'new.ts'), 'x');
    await nth(app, isList('src'), 2, 5000);
    await sleep(600);
    assert.deepEqual(app.host.received.filter((m) => m.type === 'shell.listFiles').map((m) => m.dir),
      ['', 'src', 'src'], 'the service folder and the project folder stay unlisted');

    // Keys on the selected row: F2 names it in place (Esc gives the name back), Delete asks.
    await app.page.click('#tree .node[data-path="Readme.md"]');
    await app.page.key({ key: 'F2', code: 'F2' });
    await app.page.waitFor(`document.activeElement?.classList.contains('rename')`);
    await app.page.type('Другое.md');
    await app.page.key({ key: 'Escape', code: 'Escape' });
    await app.page.waitFor(`!document.querySelector('#tree input.rename') && document.activeElement?.id === 'tree'`);
    assert.deepEqual(await rows(app), ['src', 'Readme.md', 'index.html']);
    await app.page.key({ key: 'Delete', code: 'Delete' });
    assert.equal(await dialogText(app), 'Удалить «Readme.md»? Это нельзя отменить.');
    await answer(app, false);
    await sleep(200);
    assert.equal(existsSync(join(root, 'Readme.md')), true);

    // A listing without an expanded folder forgets it; a project change starts again.
    await app.host.send({ type: 'shell.files', dir: '', entries: TOP.slice(1) });
    await app.page.waitFor(`document.querySelectorAll('#tree .node').length === 2`);
    assert.deepEqual(await app.page.eval(withModule('tree.js', `[...m.treeState.opened]`)), []);
    await app.host.send({ type: 'shell.projects', items: [], current: root });
    await sleep(300);
    assert.equal(count(app, isList('')), 1, 'the same project again keeps the tree');
    const other = join(app.home, 'Zezodo', 'other');
    mkdirSync(other, { recursive: true });
    await app.host.send({ type: 'shell.projects', items: [], current: other });
    await nth(app, isList(''), 2);
    assert.equal(await app.page.eval(`document.getElementById('tree').childElementCount`), 0);
  } finally {
    await app.close();
  }
});

test('create, rename and delete in the tree through the native commands', async () => {
  const app = await start();
  try {
    const root = await openProject(app);
    await app.page.click('#viewSeg [data-view="code"]');
    await app.host.waitFor(isList(''));
    await app.host.send({ type: 'shell.files', dir: '', entries: TOP });
    await app.page.waitFor(`document.querySelectorAll('#tree .node').length === 3`);
    await sleep(400);
    await app.page.click('#tree .node[data-path="src"]');
    await app.host.send({ type: 'shell.files', dir: 'src', entries: SRC });
    await app.page.waitFor(`document.querySelectorAll('[data-children="src"] .node').length === 3`);

    // "Новый файл" on a file in src: the next free name, made on disk, then named in place.
    await action(app, 'tree_create', entry('src/a.ts'), 'file');
    await nth(app, isList('src'), 2);
    assert.equal(existsSync(join(root, 'src', 'новый-файл-3')), true);
    await app.host.send({ type: 'shell.files', dir: 'src', entries: [...SRC, entry('src/новый-файл-3')] });
    await app.page.waitFor(`document.activeElement?.classList.contains('rename')`);
    assert.deepEqual(await rows(app, 'src'), ['a.ts', 'новый-файл', 'новый-файл-2', '[новый-файл-3]']);
    await app.page.type('b.ts');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await nth(app, isList('src'), 3);
    await sleep(300);
    assert.deepEqual(readdirSync(join(root, 'src')).sort(), ['a.ts', 'b.ts', 'новый-файл', 'новый-файл-2']);
    assert.equal(await app.page.eval(`!!document.querySelector('.ask-veil')`), false, 'Enter then blur applies once');
    await app.host.send({ type: 'shell.files', dir: 'src', entries: [...SRC, entry('src/b.ts')] });
    await app.page.waitFor(`document.querySelector('#tree .node.on')?.dataset.path === 'src/b.ts'`);

    // A name that a sibling shows needs confirmation; declining keeps everything.
    await action(app, 'tree_rename', entry('src/b.ts'));
    await app.page.type('a.ts');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    assert.equal(await dialogText(app), '«a.ts» уже есть. Заменить? Текущий уйдёт в Корзину.');
    await answer(app, false);
    await app.page.waitFor(`!document.querySelector('#tree input.rename')`);
    assert.deepEqual(await rows(app, 'src'), ['a.ts', 'новый-файл', 'новый-файл-2', 'b.ts']);
    assert.equal(existsSync(join(root, 'src', 'b.ts')), true);

    // Names the page refuses, and a change of letter case alone, which asks nothing.
    for (const [typed, text] of [['x/y', 'Имя не должно содержать путь'], ['node_modules', 'Это служебное имя'], ['  ', 'Введите имя']]) {
      await action(app, 'tree_rename', entry('Readme.md'));
      await app.page.type(typed);
      await app.page.key({ key: 'Enter', code: 'Enter' });
      assert.equal(await dialogText(app), text);
      await answer(app, true);
      await app.page.waitFor(`!document.querySelector('.ask-veil')`);
    }
    await action(app, 'tree_rename', entry('Readme.md'));
    await app.page.type('README.md');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await nth(app, isList(''), 2);
    assert.equal(await app.page.eval(`!!document.querySelector('.ask-veil')`), false);
    assert.equal(existsSync(join(root, 'README.md')), true);

    // Renaming a folder takes its open tabs and its expanded state along.
    await app.page.click('#tree .node[data-path="src/a.ts"]');
    await app.host.waitFor((m) => m.type === 'shell.readFile' && m.path === 'src/a.ts');
    await app.host.send({ type: 'shell.file', path: 'src/a.ts', text: 'export const a = 1;\n' });
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 1`, 20000);
    await app.page.type('// правка\n');
    await app.page.waitFor(`document.querySelector('#etabs .etab.dirty')`);
    await action(app, 'tree_rename', entry('src', true));
    await app.page.type('app');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await nth(app, isList(''), 3);
    assert.deepEqual(await tabs(app), ['app/a.ts* ●']);
    assert.deepEqual(await app.page.eval(withModule('tree.js', `[...m.treeState.opened]`)), ['app']);
    assert.equal(await app.page.eval(`monaco.editor.getModels().map((m) => m.getLanguageId()).join()`), 'typescript');
    await app.host.send({ type: 'shell.files', dir: '', entries: [entry('app', true), entry('README.md'), entry('index.html')] });
    await app.host.waitFor(isList('app'));

    // Deleting the folder closes the tab below it without asking about its changes.
    await action(app, 'tree_delete', entry('app', true));
    assert.equal(await dialogText(app), 'Удалить «app»? Это нельзя отменить.');
    await answer(app, true);
    // The watcher may list the folder again before the Trash has answered; the tab goes after.
    await nth(app, isList(''), 4);
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 0`);
    assert.equal(existsSync(join(root, 'app')), false);
    assert.equal(await app.page.eval(`document.getElementById('noFile').hidden`), false);

    // Failures of the native layer are shown as they are worded there. A folder never drawn
    // proposes the plain name, which may exist on disk.
    await action(app, 'tree_delete', entry('gone.txt'));
    await answer(app, true);
    await app.page.waitFor(`document.querySelector('.ask-veil .ask-text')?.textContent === 'нет такого файла'`);
    await answer(app, true);
    mkdirSync(join(root, 'docs'));
    writeFileSync(join(root, 'docs', 'новый-файл'), '');
    await action(app, 'tree_create', entry('docs', true), 'file');
    await app.page.waitFor(`document.querySelector('.ask-veil .ask-text')?.textContent === 'уже есть файл с таким именем'`);
  } finally {
    await app.close();
  }
});

test('editor tabs: open, save, the agent\'s writes, read-only files, adding to the chat', async () => {
  const app = await start();
  try {
    await openProject(app);
    await app.page.click('#viewSeg [data-view="code"]');
    const file = (path, text, binary) => app.host.send({ type: 'shell.file', path, text, ...(binary ? { binary } : {}) });
    await file('src/a.ts', 'line one\nline two\nline three\n');
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 1`, 20000);
    assert.equal(await app.page.eval(`document.getElementById('noFile').hidden`), true);
    await file('index.html', '<p>x</p>\n');
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 2`);
    assert.deepEqual(await tabs(app), ['src/a.ts', 'index.html*']);

    // Saving: the tab stays marked until the host confirms, and what was typed meanwhile stays
    // unsaved.
    await app.page.type('A');
    await pressKey(app, 's', 'KeyS', 83, CTRL);
    const write = await app.host.waitFor((m) => m.type === 'shell.writeFile');
    assert.deepEqual(write, { type: 'shell.writeFile', path: 'index.html', text: 'A<p>x</p>\n' });
    await app.page.type('B');
    await app.host.send({ type: 'shell.saved', path: 'index.html', ok: true });
    await sleep(200);
    assert.deepEqual(await tabs(app), ['src/a.ts', 'index.html* ●']);
    await pressKey(app, 's', 'KeyS', 83, CTRL);
    await nth(app, (m) => m.type === 'shell.writeFile', 2);
    await app.host.send({ type: 'shell.saved', path: 'index.html', ok: true });
    await app.page.waitFor(`!document.querySelector('#etabs .etab.dirty')`);
    for (const [error, text] of [['диск полон', 'Не сохранилось: диск полон'], [undefined, 'Не сохранилось: ошибка записи']]) {
      await app.host.send({ type: 'shell.saved', path: 'index.html', ok: false, ...(error ? { error } : {}) });
      assert.equal(await dialogText(app), text);
      await answer(app, true);
      await app.page.waitFor(`!document.querySelector('.ask-veil')`);
    }
    await app.host.send({ type: 'shell.saved', path: 'closed.txt', ok: false });
    await sleep(200);
    assert.equal(await app.page.eval(`!!document.querySelector('.ask-veil')`), false, 'answers for closed tabs are ignored');

    // The agent wrote a clean open file: it is read again, shown and made active, still clean.
    const step = (path) => app.host.send({ type: 'stepDone', tool: 'write_file', args: { path } });
    await step('./src/a.ts');
    await app.host.waitFor((m) => m.type === 'shell.readFile' && m.path === 'src/a.ts');
    await file('src/a.ts', 'new text\n');
    await app.page.waitFor(`document.querySelector('#etabs .etab.on')?.title === 'src/a.ts'`);
    assert.equal(await editorText(app), 'new text\n');
    assert.deepEqual(await tabs(app), ['src/a.ts*', 'index.html']);
    // With unsaved changes the user's text wins and nothing is read.
    await app.page.type('mine ');
    await step('src/a.ts');
    await file('src/a.ts', 'agent text\n');
    await sleep(300);
    assert.equal(await editorText(app), 'mine new text\n');
    assert.equal(app.host.received.filter((m) => m.type === 'shell.readFile').length, 1);

    // "Добавить в чат" with a selection names its lines; without one, the whole file.
    await app.page.eval(`monaco.editor.getEditors()[0].setSelection(new monaco.Selection(1, 1, 1, 5))`);
    await pressKey(app, 'l', 'KeyL', 76, CTRL);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'shell.attachText'),
      { type: 'shell.attachText', name: 'src/a.ts:1–1', content: 'mine' });
    await app.page.eval(`monaco.editor.getEditors()[0].setSelection(new monaco.Selection(1, 1, 1, 1))`);
    await pressKey(app, 'l', 'KeyL', 76, CTRL);
    assert.deepEqual(await nth(app, (m) => m.type === 'shell.attachText', 2),
      { type: 'shell.attachText', name: 'src/a.ts', content: 'mine new text\n' });

    // A binary file opens read-only, and ⌘S on it sends nothing.
    await file('logo.png', 'Двоичный файл, 3 КБ — в редакторе не показывается.', true);
    await app.page.waitFor(`document.querySelector('#etabs .etab.on')?.title === 'logo.png'`);
    assert.equal(await app.page.eval(`monaco.editor.getEditors()[0].getOption(monaco.editor.EditorOption.readOnly)`), true);
    await pressKey(app, 's', 'KeyS', 83, CTRL);
    await sleep(300);
    assert.equal(app.host.received.filter((m) => m.type === 'shell.writeFile').length, 2);

    // Closing: an unsaved tab asks; the last one gone shows the empty state again.
    await app.page.click('#etabs .etab[title="src/a.ts"] .tab-x');
    assert.equal(await dialogText(app), 'Файл src/a.ts изменён и не сохранён. Закрыть без сохранения?');
    await answer(app, false);
    await sleep(100);
    assert.deepEqual(await tabs(app), ['src/a.ts ●', 'index.html', 'logo.png*']);
    await app.page.click('#etabs .etab[title="logo.png"] .tab-x');
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 2`);
    assert.deepEqual(await tabs(app), ['src/a.ts ●', 'index.html*'], 'the last tab closed gives way to the one before');
    await app.page.click('#etabs .etab[title="index.html"] .tab-x');
    await app.page.click('#etabs .etab[title="src/a.ts"] .tab-x');
    await answer(app, true);
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 0`);
    assert.equal(await app.page.eval(`document.getElementById('noFile').hidden || document.querySelector('.monaco-editor') !== null`), false);
  } finally {
    await app.close();
  }
});

test('a file deleted outside the tree closes its tab unless it holds unsaved changes', async () => {
  const app = await start();
  try {
    await openProject(app);
    await app.page.click('#viewSeg [data-view="code"]');
    await app.host.waitFor(isList(''));
    await app.host.send({ type: 'shell.files', dir: '', entries: TOP });
    const file = (path, text) => app.host.send({ type: 'shell.file', path, text });
    await file('Readme.md', '# site\n');
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 1`, 20000);
    await app.page.type('draft ');
    await file('index.html', '<p>x</p>\n');
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 2`);

    // Both files were removed by someone else: the clean tab goes, the edited one stays.
    await app.host.send({ type: 'shell.files', dir: '', entries: [entry('src', true)] });
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 1`);
    assert.deepEqual(await tabs(app), ['Readme.md* ●']);
    assert.equal(await editorText(app), 'draft # site\n');

    // Once nothing is open the editor gives way to its empty state.
    await app.page.click('#etabs .etab[title="Readme.md"] .tab-x');
    await answer(app, true);
    await app.page.waitFor(`document.querySelectorAll('#etabs .etab').length === 0`);
    assert.equal(await app.page.eval(`document.getElementById('noFile').hidden`), false);
    assert.equal(await app.page.eval(`document.querySelector('#noFile').textContent.includes('Откройте файл слева')`), true);
  } finally {
    await app.close();
  }
});
