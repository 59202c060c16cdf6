import test from 'node:test';
import assert from 'node:assert/strict';
import { attachTextMessage, nextActiveIndex, tabLabel, writtenPath } from '../app/editor-rules.js';

test('"Добавить в чат" names the lines of a selection, or the whole file without one', () => {
  const cases = [
    ['a selection over lines', 'src/a.ts', { startLine: 3, endLine: 7, text: 'x\ny' }, 'all',
      { name: 'src/a.ts:3–7', content: 'x\ny' }],
    ['one line', 'a.md', { startLine: 2, endLine: 2, text: 'word' }, 'all', { name: 'a.md:2–2', content: 'word' }],
    ['an empty selection counts as none', 'a.md', { startLine: 4, endLine: 4, text: '' }, 'whole',
      { name: 'a.md', content: 'whole' }],
    ['no selection', 'index.html', null, '<p>', { name: 'index.html', content: '<p>' }],
  ];
  for (const [name, path, selection, whole, expected] of cases) {
    assert.deepEqual(attachTextMessage(path, selection, whole), { type: 'shell.attachText', ...expected }, name);
  }
});

test('closing a tab shows the one that takes its place, or the one before the last', () => {
  const cases = [
    // [closed index, tab count, next index among those left]
    [0, 1, -1],
    [0, 3, 0],
    [1, 3, 1],
    [2, 3, 1],
    [1, 2, 0],
    [0, 2, 0],
  ];
  for (const [index, count, expected] of cases) {
    assert.equal(nextActiveIndex(index, count), expected, `${index} of ${count}`);
  }
});

test('written paths and tab labels', () => {
  assert.equal(writtenPath('./src/a.ts'), 'src/a.ts');
  assert.equal(writtenPath('././a'), 'a');
  assert.equal(writtenPath('src/./a'), 'src/./a');
  assert.equal(writtenPath('.env'), '.env');
  assert.equal(tabLabel('src/ui/button.tsx'), 'button.tsx');
  assert.equal(tabLabel('README.md'), 'README.md');
});
