import { test } from 'node:test';
import assert from 'node:assert/strict';
import { plural, countOf, FORMS } from '../chat/plural.js';
import { stepLabel, groupSummary, emptyCounters, toolInfo, isSystemNote } from '../chat/tools.js';
import { elapsed, compactCount, oneDecimal, ago, ageGroup } from '../chat/fmt.js';

test('Russian plurals', () => {
  const cases = [[0, 'файлов'], [1, 'файл'], [2, 'файла'], [4, 'файла'], [5, 'файлов'], [11, 'файлов'],
    [12, 'файлов'], [14, 'файлов'], [21, 'файл'], [22, 'файла'], [101, 'файл'], [111, 'файлов'], [1004, 'файла']];
  for (const [n, want] of cases) assert.equal(plural(n, FORMS.file), want, String(n));
  assert.equal(countOf(2, FORMS.sysNote), '2 служебные пометки');
  assert.equal(countOf(5, FORMS.changed), '5 файлов изменено');
});

test('step labels by state, with every value escaped', () => {
  const cases = [
    ['read_file', { path: 'a.js' }, 'running', 'Читаю <b class="sv">a.js</b>'],
    ['read_file', { path: 'a.js' }, 'failed', 'Не удалось прочитать <b class="sv">a.js</b>'],
    ['edit_file', { paths: ['a', 'b'] }, 'done', 'Изменил <b class="sv">a, b</b>'],
    ['list_dir', {}, 'done', 'Посмотрел папку <b class="sv">.</b>'],
    ['grep_files', { pattern: 'x', path: 'src' }, 'running', 'Ищу <b class="sv">x</b> в <b class="sv">src</b>'],
    ['remember', { fact: 'любит синий' }, 'done', 'Запомнил о клиенте: <b class="sv">любит синий</b>'],
    ['run_command', { command: 'npm i' }, 'done', 'Выполнил <b class="sv">npm i</b>'],
    ['run_command', { command: 'npm i', why: 'Ставлю пакеты' }, 'done', 'Ставлю пакеты<div class="step-sub">npm i</div>'],
    ['run_command', { command: 'x', why: '  ' }, 'running', 'Выполняю <b class="sv">x</b>'],
    ['create_project', { name: 'shop' }, 'running', 'Завожу проект <b class="sv">shop</b> на платформе'],
    ['look_at_page', { url: '/', question: 'ок?' }, 'done', 'Посмотрел на страницу <b class="sv">/</b><div class="step-sub">ок?</div>'],
    ['fetch_url', { url: 'x' }, 'done', 'Шаг <b class="sv">fetch_url</b>'],
    ['run_command', {}, 'failed', 'Не удалось выполнить'],
    ['read_file', { path: '' }, 'running', 'Читаю'],
    ['mystery<img>', null, 'running', 'Шаг <b class="sv">mystery&lt;img&gt;</b>'],
    ['read_file', { path: '<img src=x onerror=1>' }, 'running', 'Читаю <b class="sv">&lt;img src=x onerror=1&gt;</b>'],
    ['run_command', { why: '<b>x</b>', command: '"q"' }, 'running', '&lt;b&gt;x&lt;/b&gt;<div class="step-sub">&quot;q&quot;</div>'],
    ['read_file', { path: { nested: 1 } }, 'running', 'Читаю <b class="sv">{&quot;nested&quot;:1}</b>'],
  ];
  for (const [tool, args, state, want] of cases) assert.equal(stepLabel(tool, args, state), want, `${tool} ${state}`);
});

test('tool table lookups', () => {
  const cases = [['read_file', 'read', 'Изучаю проект'], ['take_screenshot', 'look', 'Работаю…'],
    ['browser_click', 'other', 'Работаю…'], ['fetch_url', 'web', 'Работаю…'], ['unknown', 'other', 'Работаю…'],
    ['ask_user', 'other', 'Жду ответа']];
  for (const [tool, counter, status] of cases) {
    assert.equal(toolInfo(tool).counter, counter, tool);
    assert.equal(toolInfo(tool).status, status, tool);
  }
  assert.equal(toolInfo('browser_click').icon, 'globe');
});

test('group summaries', () => {
  const c = (o) => ({ ...emptyCounters(), ...o });
  const cases = [
    [{ counters: c({ read: 3, run: 2 }), running: false }, 'Прочитал 3 файла · выполнил 2 команды'],
    [{ counters: c({ read: 3, run: 2 }), running: true }, 'Читаю 3 файла · выполняю 2 команды'],
    [{ counters: c({ web: 1, look: 5, other: 21 }), running: false }, 'Изучил 1 страницу · посмотрел на 5 страниц · 21 шаг'],
    [{ counters: c({ write: 1 }), running: true }, 'Меняю 1 файл'],
    [{ counters: c({}), sysNotes: 2 }, '2 служебные пометки'],
    [{ counters: c({}), notes: 1, sysNotes: 2 }, 'Ход рассуждений'],
    [{ counters: c({}) }, ''],
    [{ counters: c({ run: 1 }), label: 'Вёрстка' }, 'Вёрстка · выполнил 1 команду'],
    // A refused write and a denied command are named as failures, never counted as done.
    [{ counters: c({}), failed: c({ write: 1, run: 1 }) }, 'Не удалось: изменить 1 файл, выполнить 1 команду'],
    [{ counters: c({ read: 2 }), failed: c({ write: 1 }) }, 'Прочитал 2 файла · не удалось: изменить 1 файл'],
    [{ counters: c({ run: 1 }), failed: c({ run: 2 }), running: true }, 'Выполняю 1 команду · не удалось: выполнить 2 команды'],
    [{ counters: c({}), failed: c({ read: 5, look: 1, other: 22 }) },
      'Не удалось: прочитать 5 файлов, посмотреть на 1 страницу, выполнить 22 шага'],
    [{ counters: c({}), failed: c({ web: 1 }), label: 'Вёрстка' }, 'Вёрстка · не удалось: изучить 1 страницу'],
  ];
  for (const [input, want] of cases) assert.equal(groupSummary(input), want);
});

test('system notes are recognised by their openings', () => {
  assert.ok(isSystemNote('Повтор шага: read_file'));
  assert.ok(!isSystemNote('Я повтор шага'));
  assert.ok(!isSystemNote(undefined));
});

test('times and counts', () => {
  const cases = [
    [elapsed(59000), '59 с'], [elapsed(61000), '1 мин 1 с'], [elapsed(59600), '1 мин 0 с'], [elapsed(-5), '0 с'],
    [compactCount(999), '999'], [compactCount(1000), '1.0k'], [compactCount(81000), '81.0k'], [compactCount(1500000), '1.5M'],
    [oneDecimal(0.42), '0.4'], [oneDecimal(3), '3.0'], [oneDecimal(12.35), '12.4'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('time in words under an answer', () => {
  const now = Date.parse('2025-10-20T12:00:00Z');
  const minus = (ms) => new Date(now - ms).toISOString();
  const M = 60000;
  const cases = [
    [undefined, ''], ['nonsense', ''], [minus(30000), 'только что'], [minus(5 * M), '5 мин назад'],
    [minus(59 * M), '59 мин назад'], [minus(90 * M), '2 ч назад'], [minus(23 * 60 * M), '23 ч назад'],
    [minus(30 * 60 * M), 'вчера'], [minus(3 * 24 * 60 * M), '3 дн назад'], ['2025-10-05T12:00:00Z', '5 октября'],
  ];
  for (const [iso, want] of cases) assert.equal(ago(iso, now), want, String(iso));
});

test('session age groups', () => {
  const now = Date.parse('2025-10-20T12:00:00Z');
  const h = 3600000;
  const cases = [[2 * h, 'Сегодня'], [3 * 24 * h, 'Последние 7 дней'], [8 * 24 * h, 'Последние 30 дней'],
    [40 * 24 * h, 'Раньше']];
  for (const [age, want] of cases) assert.equal(ageGroup(new Date(now - age).toISOString(), now), want);
  assert.equal(ageGroup('garbage', now), 'Раньше');
});

test('status of a finished shell run', async () => {
  const { snippetStatus } = await import('../chat/snippet-rules.js');
  const cases = [
    [{ code: 0, secs: 0.42 }, false, true, 'Готово · 0.4 с · без вывода'],
    [{ code: 0, secs: 2 }, true, true, 'Готово · 2.0 с'],
    [{ code: 2, secs: 1.25 }, true, false, 'Код выхода 2 · 1.3 с'],
    [{ code: null, error: 'нет оболочки' }, false, false, 'Не запустилась: нет оболочки'],
    [{ code: 130, stopped: true, secs: 3 }, true, false, 'Остановлено · 3.0 с'],
    [{ code: 137, timeout: true, secs: 600 }, true, false, 'Остановлено: дольше 10 минут'],
    [{ code: 0, cut: true }, true, true, 'Остановлено: вывод больше 512 КБ'],
    [{ code: 1, secs: 'x' }, true, false, 'Код выхода 1'],
  ];
  for (const [msg, hasOutput, ok, text] of cases) assert.deepEqual(snippetStatus(msg, hasOutput), { ok, text }, JSON.stringify(msg));
});
