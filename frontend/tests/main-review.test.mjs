import test from 'node:test';
import assert from 'node:assert/strict';
import { diffRows, reviewModel } from '../app/review-rules.js';

const DIFF = [
  'diff --git a/index.html b/index.html',
  'index 3b18e51..a2c4f01 100644',
  '--- a/index.html',
  '+++ b/index.html',
  '@@ -2,3 +2,4 @@ <html>',
  ' <body>',
  '-<h1>Привет</h1>',
  '+<h1>Здравствуйте</h1>',
  '+<p><script>x</script></p>',
  ' </body>',
  '\\ No newline at end of file',
  '',
].join('\n');

test('a unified diff becomes rows with line numbers on each side, its header left out', () => {
  const rows = diffRows(DIFF).map((r) => [r.kind, r.old, r.new, r.text]);
  assert.deepEqual(rows, [
    ['hunk', '', '', '@@ -2,3 +2,4 @@ <html>'],
    ['same', 2, 2, '<body>'],
    ['del', 3, '', '<h1>Привет</h1>'],
    ['add', '', 3, '<h1>Здравствуйте</h1>'],
    ['add', '', 4, '<p><script>x</script></p>'],
    ['same', 4, 5, '</body>'],
    ['note', '', '', 'No newline at end of file'],
  ]);
  const created = diffRows('--- /dev/null\n+++ b/new.css\n@@ -0,0 +1,2 @@\n+a\n+b\n');
  assert.deepEqual(created.map((r) => [r.kind, r.new]), [['hunk', ''], ['add', 1], ['add', 2]]);
  assert.deepEqual(diffRows('Binary files a/logo.png and b/logo.png differ\n'), []);
  assert.deepEqual(diffRows(undefined), []);
});

test('the review chooses the clicked file, counts each file and says what failed', () => {
  const files = [
    { status: 'A', path: 'css/site.css', diff: '--- /dev/null\n+++ b/css/site.css\n@@ -0,0 +1,1 @@\n+h1{}\n' },
    { status: 'M', path: 'index.html', diff: DIFF },
    { status: 'D', path: 'old.txt' },
    { path: '' },
    'junk',
  ];
  const cases = [
    ['the clicked file', { files, path: './index.html', message: 'Сделай сайт' },
      { chosen: 1, title: '3 файла изменено', task: 'Сделай сайт', error: '' }],
    ['"Просмотр": the first file', { files }, { chosen: 0, title: '3 файла изменено', task: '', error: '' }],
    ['a file not in the version', { files, path: 'nope' }, { chosen: 0, title: '3 файла изменено', task: '', error: '' }],
    ['no version', { error: 'Версии нет', files: [] }, { chosen: 0, title: 'Изменения задачи', task: '', error: 'Версии нет' }],
    ['one file', { files: files.slice(0, 1) }, { chosen: 0, title: '1 файл изменён', task: '', error: '' }],
  ];
  for (const [name, message, want] of cases) {
    const model = reviewModel(message);
    assert.deepEqual({ chosen: model.chosen, title: model.title, task: model.task, error: model.error }, want, name);
  }
  const model = reviewModel({ files });
  assert.deepEqual(model.files.map((f) => [f.path, f.state, f.added, f.removed, f.rows === null]), [
    ['css/site.css', 'новый', 1, 0, false],
    ['index.html', 'изменён', 2, 1, false],
    ['old.txt', 'удалён', 0, 0, true],
  ]);
});
