// The plan card's rules without a page: stage marks, fix rows, the texts of a running subtask,
// and the answers of plan questions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  stageMarks, stageOfKind, fixedId, retryNote, runningText, answersButton, answersText, answersClosing, questionsHeading,
  answerPlaceholder, stepsHeading, namesFigma, agreePayload, agreementDoneText, groupLabel,
} from '../chat/plan-rules.js';

const line = (marks) => Object.values(marks).map((m) => m[0]).join('');

test('stage marks: before the target done, the target current or done, skipped stays skipped', () => {
  const cases = [
    [{}, 'build', false, 'ddddcppppp'],
    [{}, 'build', true, 'dddddppppp'],
    [{ agree: 'skipped', review: 'skipped' }, 'test', false, 'dddsdcpspp'],
    [{ review: 'skipped' }, 'review', false, 'dddddddspp'],
    [{}, 'present', true, 'dddddddddp'],
    [{ task: 'done' }, 'unknown', false, 'd'],
  ];
  for (const [marks, target, done, want] of cases) assert.equal(line(stageMarks(marks, target, done)), want, `${target} ${done}`);
});

test('kinds to stages, fix ids, group labels', () => {
  assert.deepEqual(['verify', 'preview', 'review', 'memory', 'ask', 'page', ''].map(stageOfKind),
    ['test', 'selfcheck', 'review', '', '', 'build', 'build']);
  assert.deepEqual(['s3-fix', 's3-fix2', 's3-fix-fix1', 'fix', '-fix', 's3-fixed'].map(fixedId), ['s3', 's3', 's3-fix', '', '', '']);
  assert.equal(groupLabel(3, 'Вёрстка'), '3. Вёрстка');
  assert.equal(groupLabel(0, 'Исправление'), 'Исправление');
});

test('a running subtask: the stage text and the note of a repeated attempt', () => {
  assert.equal(runningText({ number: 3, total: 7, title: 'Главная', tier: 'mini' }), '3/7 · Главная · Быстрая');
  assert.equal(runningText({ number: 0, total: 7, title: 'Исправление', tier: '' }), 'Исправление');
  const cases = [
    [{ tier: 'mini' }, { tier: 'chat', attempt: 2 }, 'Быстрая не справилась — передаю Умной'],
    [{ tier: 'chat' }, { tier: 'max', attempt: 3 }, 'Умная не справилась — передаю Максимальной'],
    [{ tier: 'chat' }, { tier: 'chat', attempt: 2 }, 'Умная: повтор с выводом проверки'],
    [{ tier: 'chat' }, { tier: 'runner', attempt: 2 }, ''],
    [{ tier: 'runner' }, { tier: 'runner', attempt: 2 }, ''],
    [undefined, { tier: 'chat', attempt: 2 }, ''],
    [{ tier: 'mini' }, { tier: 'chat', attempt: 1 }, ''],
  ];
  for (const [before, now, want] of cases) assert.equal(retryNote(before, now), want, JSON.stringify([before, now]));
});

test('plan questions: the button, the one-line answers and the closing line', () => {
  assert.equal(answersButton(0, 3), 'Отправить ответы');
  assert.equal(answersButton(2, 3), 'Отправить 2 из 3');
  assert.equal(answersButton(3, 3), 'Отправить ответы');
  assert.equal(answersText('p1', ['  кофейня  ', '', 'две строки\n  и ещё\r\nодна ']),
    'Ответы на вопросы плана p1:\n1. кофейня\n3. две строки и ещё одна');
  assert.equal(answersClosing(true, 2, 3), 'Ответы ушли в текущую работу; по остальным — как предложено.');
  assert.equal(answersClosing(false, 3, 3), 'Ответы отправлены — уточняю проект.');
  assert.equal(questionsHeading(1), 'Один вопрос о вашем деле');
  assert.equal(questionsHeading(2), 'Несколько вопросов о вашем деле');
  assert.equal(answerPlaceholder({ defaultAssumption: 'доставка по городу' }), 'Если не ответите: доставка по городу');
  assert.equal(answerPlaceholder({}), 'Ваш ответ');
});

test('agreement: the steps heading, the design-site hint, the sent choices and the settled texts', () => {
  assert.deepEqual([1, 2, 5, 11, 21].map(stepsHeading),
    ['План работ · 1 шаг', 'План работ · 2 шага', 'План работ · 5 шагов', 'План работ · 11 шагов', 'План работ · 21 шаг']);
  assert.equal(namesFigma('вот макет https://www.Figma.com/file/abc'), true);
  assert.equal(namesFigma('сделай как figma.com'), false);
  assert.deepEqual(agreePayload({ planId: 'p', fields: [['q1', ' да '], ['q2', '  ']], styleId: '', references: ' светлый ', ideas: ['i1'],
    starterId: 's2', backendId: '' }), { planId: 'p', answers: { q1: 'да' }, references: 'светлый', ideas: ['i1'], starterId: 's2' });
  assert.deepEqual(['ok', 'revise', 'no', undefined].map(agreementDoneText), ['Согласовано — работа идёт', 'Пересобираю план по вашей правке…',
    'Не согласовано — работа не начиналась', 'Не согласовано — работа не начиналась']);
});
