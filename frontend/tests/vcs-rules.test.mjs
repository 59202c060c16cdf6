import test from 'node:test';
import assert from 'node:assert/strict';
import { diffLines } from '../app/diff-rules.js';
import {
  asksBeforeStorageChange, authorBadge, changeCounts, fileMark, listSignature, repoText, restoreQuestion,
  storageLine, timeText,
} from '../app/vcs-rules.js';

test('times read as day, short month, two-digit hour and minute', () => {
  const local = (y, mo, d, h, mi) => new Date(y, mo, d, h, mi).toISOString();
  assert.equal(timeText(local(2026, 11, 4, 9, 5)), '4 дек 09:05');
  assert.equal(timeText(local(2026, 4, 31, 23, 59)), '31 мая 23:59');
  assert.equal(timeText('не время'), 'не время');
  assert.equal(timeText(undefined), '');
});

test('author badges and change counts', () => {
  assert.deepEqual(authorBadge('agent'), { text: 'агент', tint: 'agent' });
  assert.deepEqual(authorBadge('user'), { text: 'вы', tint: 'user' });
  assert.deepEqual(authorBadge('restore'), { text: 'возврат', tint: 'restore' });
  assert.deepEqual(authorBadge('robot'), { text: 'robot', tint: 'other' });
  assert.deepEqual(authorBadge('toString'), { text: 'toString', tint: 'other' });
  assert.deepEqual(changeCounts({ added: 12, removed: 3, files: 2 }).map((p) => p.text), ['+12', ' −3', ' · 2 ф.']);
  assert.deepEqual(changeCounts({}).map((p) => p.text), ['+0', ' −0', ' · 0 ф.']);
});

test('the list signature changes only with the project, the reason or the versions', () => {
  const m = { project: 'site', versions: [{ sha: 'b' }, { sha: 'a' }], pushing: true };
  assert.equal(listSignature(m), 'site::b,a');
  assert.equal(listSignature({ ...m, pushing: false, note: 'x' }), listSignature(m));
  assert.notEqual(listSignature({ ...m, versions: [{ sha: 'c' }, ...m.versions] }), listSignature(m));
  assert.equal(listSignature({ project: 'site', reason: 'нет', versions: 'x' }), 'site:нет:');
});

test('an own repository shows without scheme, user name or .git', () => {
  assert.equal(repoText('https://me:tok@github.com/me/site.git'), 'github.com/me/site');
  assert.equal(repoText('https://gitlab.com/a/b'), 'gitlab.com/a/b');
  assert.equal(repoText('https://github.com/a/b@c.git'), 'github.com/a/b@c');
});

test('the storage line follows the first matching row', () => {
  const at = new Date(2026, 0, 2, 3, 4).toISOString();
  const base = { project: 'site', signedIn: true, versions: [] };
  const own = { ...base, storage: 'own', remoteUrl: 'https://u@github.com/me/site.git' };
  const cases = [
    ['reason hides it', { ...base, reason: 'нет истории' }, null],
    ['no project hides it', { ...base, project: '' }, null],
    ['local', { ...base, storage: 'local' }, ['Только на этом компьютере — никуда не отправляется', 'off', false]],
    ['own pushing', { ...own, pushing: true, remote: { state: 'ok' } }, ['Отправляю в github.com/me/site…', 'waiting', false]],
    ['own ok', { ...own, remote: { state: 'ok', at } }, ['В вашем репозитории github.com/me/site · 2 янв 03:04', 'ok', false]],
    ['own error', { ...own, remote: { state: 'error', text: 'нет доступа' } }, ['нет доступа', 'bad', true]],
    ['own conflict', { ...own, remote: { state: 'conflict', text: 'чужая история' } }, ['чужая история', 'bad', false]],
    ['own fresh', own, ['Ваш репозиторий github.com/me/site', 'waiting', false]],
    ['server signed out', { ...base, signedIn: false, storage: 'zezodo', pushing: true },
      ['Пока только на этом компьютере — войдите, и история будет храниться и на сервере Zezodo', 'off', false]],
    ['server pushing', { ...base, storage: 'zezodo', pushing: true }, ['Отправляю на сервер Zezodo…', 'waiting', false]],
    ['server local', { ...base, storage: 'zezodo', remote: { state: 'local', text: 'нет тарифа' } },
      ['Только на этом компьютере: нет тарифа', 'off', false]],
    ['server error', { ...base, storage: 'zezodo', unsent: true, remote: { state: 'error', text: 'сбой' } }, ['сбой', 'bad', true]],
    ['server unsent', { ...base, storage: 'zezodo', unsent: true },
      ['Есть неотправленные версии — отправлю на сервер Zezodo', 'waiting', true]],
    ['server ok', { ...base, storage: 'zezodo', remote: { state: 'ok', at } }, ['На сервере Zezodo · обновлена 2 янв 03:04', 'ok', false]],
    ['server versions', { ...base, storage: 'zezodo', versions: [{ sha: 'a' }] }, ['На сервере Zezodo', 'ok', false]],
    ['server nothing', { ...base }, ['Сохранения будут храниться на сервере Zezodo', 'off', false]],
  ];
  for (const [name, m, expected] of cases) {
    const line = storageLine(m);
    assert.deepEqual(line && [line.text, line.dot, line.retry], expected, name);
  }
});

test('leaving the maker\'s server asks only when signed in with versions there', () => {
  const three = [{ sha: 'a' }, { sha: 'b' }, { sha: 'c' }];
  assert.equal(asksBeforeStorageChange({ storage: 'zezodo', signedIn: true, versions: three }, 'local'), true);
  assert.equal(asksBeforeStorageChange({ signedIn: true, versions: three }, 'own'), true);
  assert.equal(asksBeforeStorageChange({ storage: 'zezodo', signedIn: false, versions: three }, 'local'), false);
  assert.equal(asksBeforeStorageChange({ storage: 'zezodo', signedIn: true, versions: [] }, 'local'), false);
  assert.equal(asksBeforeStorageChange({ storage: 'zezodo', signedIn: true, versions: three }, 'zezodo'), false);
  assert.equal(asksBeforeStorageChange({ storage: 'local', signedIn: true, versions: three }, 'own'), false);
});

test('file chips and the restore question', () => {
  assert.deepEqual([fileMark('A'), fileMark('D'), fileMark('M'), fileMark('R'), fileMark('?')].map((m) => m.sign + m.title),
    ['＋ Новый файл', '－ Удалён', 'Изменён', 'Изменён', 'Изменён']);
  const at = new Date(2026, 2, 8, 14, 30).toISOString();
  assert.equal(restoreQuestion({ message: 'Шапка', at }),
    'Вернуть проект к версии «Шапка» от 8 мар 14:30? Текущее состояние сохранится — к нему тоже можно будет вернуться.');
});

test('a diff shows from its first hunk on, each line with its kind, markup as it is', () => {
  const text = [
    'diff --git a/index.html b/index.html', 'index 1..2 100644', '--- a/index.html', '+++ b/index.html',
    '@@ -1,2 +1,2 @@', ' <h1>Привет</h1>', '-<script>alert(1)</script>', '+<p>ok</p>', '',
  ].join('\n');
  assert.deepEqual(diffLines(text), [
    { kind: 'hunk', text: '@@ -1,2 +1,2 @@' },
    { kind: 'ctx', text: ' <h1>Привет</h1>' },
    { kind: 'del', text: '-<script>alert(1)</script>' },
    { kind: 'add', text: '+<p>ok</p>' },
  ]);
  assert.deepEqual(diffLines('new file mode 100644\ndeleted file mode 1\n@@ -0,0 +1 @@\n+x'),
    [{ kind: 'hunk', text: '@@ -0,0 +1 @@' }, { kind: 'add', text: '+x' }]);
  assert.deepEqual(diffLines(''), []);
  assert.deepEqual(diffLines(null), []);
});
