import test from 'node:test';
import assert from 'node:assert/strict';
import {
  isAtOrUnder, movedPath, parentDir, refreshTargets, rowIndent, treeNameOk, uniqueTreeName,
} from '../app/tree-rules.js';

test('parent folder and indent of a path', () => {
  const cases = [
    // [path, parent, indent]
    ['', '', 8],
    ['a.txt', '', 8],
    ['src/a.ts', 'src', 22],
    ['src/ui/button.tsx', 'src/ui', 36],
    ['a/b/c/d', 'a/b/c', 50],
  ];
  for (const [path, parent, indent] of cases) {
    assert.equal(parentDir(path), parent, path);
    assert.equal(rowIndent(path), indent, path);
  }
});

test('names checked before a rename goes to the native layer', () => {
  const cases = [
    ['', 'Введите имя'],
    ['   ', 'Введите имя'],
    ['.', 'Так назвать нельзя'],
    [' .. ', 'Так назвать нельзя'],
    ['a/b', 'Имя не должно содержать путь'],
    ['a\\b', 'Имя не должно содержать путь'],
    ['node_modules', 'Это служебное имя'],
    [' .git ', 'Это служебное имя'],
    ['.DS_Store', 'Это служебное имя'],
    ['.gitignore', ''],
    ['...', ''],
    ['README.md', ''],
    ['новый файл.txt', ''],
  ];
  for (const [name, expected] of cases) assert.equal(treeNameOk(name), expected, JSON.stringify(name));
});

test('a unique name takes the first free number from 2 to 79, then the time', () => {
  const cases = [
    // [taken names, expected]
    [[], 'новый-файл'],
    [['новый-файл'], 'новый-файл-2'],
    [['новый-файл', 'новый-файл-2'], 'новый-файл-3'],
    [['новый-файл', 'новый-файл-3'], 'новый-файл-2'],
    [['новый-файл-2'], 'новый-файл'],
    [['новый-файл', ...Array.from({ length: 78 }, (_, i) => `новый-файл-${i + 2}`)], 'новый-файл-1700000000000'],
  ];
  for (const [taken, expected] of cases) {
    const set = new Set(taken);
    assert.equal(uniqueTreeName((n) => set.has(n), 'новый-файл', () => 1700000000000), expected);
  }
});

test('renames move the item and everything below it, nothing else', () => {
  const cases = [
    // [path, from, to, expected]
    ['src', 'src', 'app', 'app'],
    ['src/a.ts', 'src', 'app', 'app/a.ts'],
    ['src/ui/b.ts', 'src', 'app', 'app/ui/b.ts'],
    ['srcx/a.ts', 'src', 'app', null],
    ['lib/src/a.ts', 'src', 'app', null],
    ['Readme.md', 'Readme.md', 'README.md', 'README.md'],
  ];
  for (const [path, from, to, expected] of cases) assert.equal(movedPath(path, from, to), expected, path);
  assert.equal(isAtOrUnder('src', 'src'), true);
  assert.equal(isAtOrUnder('src/a', 'src'), true);
  assert.equal(isAtOrUnder('srcx', 'src'), false);
  assert.equal(isAtOrUnder('', 'src'), false);
});

test('changes on disk list again only folders that are shown or expanded', () => {
  const opened = new Set(['src', 'src/ui', 'docs']);
  const shownBoxes = new Set(['src', 'src/ui', 'docs', 'lib']);
  const shown = (dir) => shownBoxes.has(dir);
  const cases = [
    ['a service folder lists nothing', ['.git/index'], []],
    ['a service name at any depth', ['src/node_modules/x.js', 'a/dist/b'], []],
    ['a new file in an expanded folder', ['src/new.ts'], ['src']],
    ['a folder that is drawn but closed', ['lib/x.js'], ['lib']],
    ['a folder never drawn', ['other/x.js'], []],
    ['a file at the top', ['a.txt'], ['']],
    ['the project folder lists it and every expanded folder', [''], ['', 'src', 'src/ui', 'docs']],
    ['duplicates merge', ['src/a', 'src/b', 'src/ui/c'], ['src', 'src/ui']],
    ['non-text paths are taken as text', [5], ['']],
  ];
  for (const [name, paths, expected] of cases) {
    assert.deepEqual(refreshTargets(paths, opened, shown), expected, name);
  }
});
