import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  approvalKind, approvalChoices, shortDetail, pickOutcome, refusalVerdict, approvalKey, wrapIndex,
  askKey, askHeading, answerKey, answersVerdict, planStage, normalTasks, taskSummary,
} from '../chat/card-rules.js';

test('a permission card is titled and asked by its kind', () => {
  const cases = [
    ['command', { tool: 'run_command' }, ['terminal', 'Команда в терминале', 'Выполнить эту команду?']],
    ['new file', { tool: 'write_file' }, ['pencil', 'Новый файл', 'Записать этот файл?']],
    ['edit', { tool: 'edit_file' }, ['pencil', 'Правка файла', 'Внести эту правку?']],
    // The host names what a write does to the file on disk.
    ['overwrite', { tool: 'write_file', head: 'Перезапись файла' }, ['pencil', 'Перезапись файла', 'Записать этот файл?']],
    ['no change', { tool: 'edit_file', head: 'Файл не изменится' }, ['pencil', 'Файл не изменится', 'Внести эту правку?']],
    ['network', { tool: 'fetch_url' }, ['globe', 'Запрос в сеть', 'Открыть этот адрес?']],
    ['outside the project, no head', { tool: 'read_file', action: 'прочитать файл вне проекта' }, ['folder', 'Чтение вне проекта', 'Разрешить чтение?']],
    ['outside the project wins over the tool', { tool: 'run_command', action: 'вне проекта', head: 'Папка' }, ['folder', 'Папка', 'Разрешить чтение?']],
    ['plain question has no question line', { plain: true, tool: 'run_command', action: 'вне проекта' }, ['plug', 'Вопрос', '']],
    ['plain with head', { plain: true, head: 'Подтвердите' }, ['plug', 'Подтвердите', '']],
    ['other tool with action', { tool: 'deploy', action: 'опубликовать' }, ['plug', 'Агент просит: опубликовать', 'Разрешить?']],
    ['other tool without action', { tool: 'deploy' }, ['plug', 'Агент просит: разрешение', 'Разрешить?']],
    ['other tool with head', { tool: 'deploy', head: 'Публикация' }, ['plug', 'Публикация', 'Разрешить?']],
  ];
  for (const [name, msg, [icon, title, question]] of cases) {
    assert.deepEqual(approvalKind(msg), { icon, title, question }, name);
  }
});

test('default choices follow the card, host choices are taken as given', () => {
  const ids = (msg) => approvalChoices(msg).map((c) => `${c.id}:${c.label}${c.primary ? '*' : ''}`);
  assert.deepEqual(ids({}), ['allow:Да*', 'allowRun:Да, и не спрашивать до конца задачи', 'deny:Нет']);
  assert.deepEqual(ids({ yes: 'Выполнить', no: 'Отмена' }), ['allow:Выполнить*', 'allowRun:Да, и не спрашивать до конца задачи', 'deny:Отмена']);
  assert.deepEqual(ids({ plain: true }), ['allow:Да*', 'deny:Нет']);
  assert.deepEqual(ids({ choices: [{ id: 'once', label: 'Один раз', primary: true, hint: 'h' }, null, { id: 'later', label: 'Позже' }] }),
    ['once:Один раз*', 'later:Позже']);
  assert.deepEqual(ids({ choices: [] }), ids({}), 'an empty list of choices gives the defaults');
});

test('the short detail of the verdict', () => {
  const cases = [
    [{ tool: 'write_file', detail: 'src/очень/длинный/путь.js' }, 'src/очень/длинный/путь.js'],
    [{ tool: 'run_command', detail: 'npm i\nnpm test' }, 'npm i'],
    [{ tool: 'run_command', detail: 'x'.repeat(120) }, 'x'.repeat(90)],
    [{ plain: true, detail: 'Вопрос?' }, ''],
    [{ tool: 'fetch_url' }, ''],
  ];
  for (const [msg, want] of cases) assert.equal(shortDetail(msg), want, JSON.stringify(msg));
});

test('picking a choice gives the verdict or asks for a reason', () => {
  const c = (id, label, primary = false) => ({ id, label, primary, hint: '' });
  const cases = [
    ['allow', false, c('allow', 'Да', true), { accepted: true, text: 'Разрешено' }],
    ['allow until the end', false, c('allowRun', 'Да, и не спрашивать до конца задачи'), { accepted: true, text: 'Разрешено до конца задачи' }],
    ['deny asks for a reason', false, c('deny', 'Нет'), { reason: true }],
    ['later refuses with its label', false, c('later', 'Не сейчас'), { accepted: false, text: 'Не сейчас' }],
    ['host choice, folder', false, c('folder', 'Всегда для этой папки'), { accepted: true, text: 'Разрешено · Всегда для этой папки' }],
    ['host choice, reworded', false, c('proj', 'Да, и не спрашивать про npm в этом проекте'),
      { accepted: true, text: 'Разрешено · больше не спрашиваю про npm' }],
    ['only a leading phrase is reworded', false, c('x', 'Ок. Да, и не спрашивать '), { accepted: true, text: 'Разрешено · Ок. Да, и не спрашивать ' }],
    ['host primary choice', false, c('go', 'Поехали', true), { accepted: true, text: 'Разрешено' }],
    ['plain yes', true, c('allow', 'Да', true), { accepted: true, text: 'Да' }],
    ['plain deny answers at once', true, c('deny', 'Нет'), { accepted: false, text: 'Нет' }],
    ['plain later', true, c('later', 'Потом'), { accepted: false, text: 'Потом' }],
    ['plain other', true, c('b', 'Вариант Б'), { accepted: true, text: 'Вариант Б' }],
  ];
  for (const [name, plain, choice, want] of cases) assert.deepEqual(pickOutcome(plain, choice), want, name);
  assert.equal(refusalVerdict(''), 'Отклонено');
  assert.equal(refusalVerdict('не трогай базу'), 'Отклонено: не трогай базу');
});

test('keys of a focused permission card', () => {
  const k = (key, mods = {}) => approvalKey({ key, ...mods }, 3);
  const cases = [
    ['1', {}, { pick: 0 }],
    ['3', {}, { pick: 2 }],
    ['4', {}, 'composer'], // past the last choice a digit is typing
    ['ArrowDown', {}, { move: 1 }],
    ['ArrowUp', {}, { move: -1 }],
    ['Enter', {}, 'enter'],
    ['ж', {}, 'composer'],
    [' ', {}, null],
    ['Tab', {}, null],
    ['Escape', {}, null], // the page's Escape refuses the card
    ['2', { metaKey: true }, null],
    ['2', { ctrlKey: true }, null],
    ['2', { altKey: true }, null],
    ['2', { isComposing: true }, null],
  ];
  for (const [key, mods, want] of cases) assert.deepEqual(k(key, mods), want, `${key} ${JSON.stringify(mods)}`);
  assert.deepEqual([wrapIndex(3, 3), wrapIndex(-1, 3), wrapIndex(1, 3)], [0, 2, 1]);
});

test('keys of a question card pick options 1 to 4 only', () => {
  const cases = [['1', 5, 0], ['4', 5, 3], ['5', 5, null], ['3', 2, null], ['0', 3, null], ['a', 3, null]];
  for (const [key, count, want] of cases) assert.equal(askKey({ key }, count), want, `${key} of ${count}`);
  assert.equal(askKey({ key: '1', ctrlKey: true }, 3), null);
});

test('question heading, answer keys and the answered verdict', () => {
  const q = { id: 'color', header: 'Стиль', question: 'Какой цвет?' };
  assert.equal(askHeading(q, 0, 2), 'Стиль: Какой цвет? (1/2)');
  assert.equal(askHeading(q, 1, 2), 'Стиль: Какой цвет? (2/2)');
  assert.equal(askHeading({ question: 'Один?' }, 0, 1), 'Один?');
  assert.equal(answerKey(q, 0), 'color');
  assert.equal(answerKey({ question: 'x' }, 3), 'q3');
  assert.equal(answersVerdict({ a: 'Синий', b: 'своё' }), 'Синий, своё');
  assert.equal(answersVerdict({}), 'отвечено');
  assert.deepEqual(['auto', 'ask', 'revise', 'deny'].map(planStage), ['Выполняю план', 'Выполняю план', 'Дорабатываю план', 'Продолжаю']);
});

test('task list summary', () => {
  const t = (content, status, activeForm = '') => ({ content, status, activeForm });
  const cases = [
    ['nothing done, nothing running', [t('a', 'pending'), t('b', 'pending')], '0/2', ''],
    ['one running names its active form', [t('a', 'completed'), t('b', 'in_progress', 'Делаю b'), t('c', 'pending')], '1/3 · сейчас: Делаю b', 'Делаю b'],
    ['without an active form the content', [t('a', 'in_progress')], '0/1 · сейчас: a', 'a'],
    ['all done', [t('a', 'completed'), t('b', 'completed')], '2/2', ''],
  ];
  for (const [name, tasks, summary, now] of cases) assert.deepEqual(taskSummary(tasks), { summary, now }, name);
  assert.deepEqual(normalTasks([null, 'x', { content: 5, status: 'weird' }]), [{ content: '5', activeForm: '', status: 'pending' }]);
  assert.deepEqual(normalTasks('no'), []);
});
