import { test } from 'node:test';
import assert from 'node:assert/strict';
import { quitItems } from '../app/quit-rules.js';

test('the quit dialog lists the warning\'s bullet lines, or the whole warning', () => {
  const cases = [
    ['Идёт работа:\n• Беседа «Сайт»\n•   Сборка проекта\nЗакрыть?', ['Беседа «Сайт»', 'Сборка проекта']],
    ['  • с отступом\n•без пробела', ['с отступом', 'без пробела']],
    ['Агент ещё отвечает', ['Агент ещё отвечает']],
    ['  две строки\nбез пунктов  ', ['две строки\nбез пунктов']],
    ['', []],
    ['  \n ', []],
    [undefined, []],
  ];
  for (const [text, items] of cases) assert.deepEqual(quitItems(text), items, JSON.stringify(text));
});
