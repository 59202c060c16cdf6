// The start screen, the connectors sheet, the model menu's corrections and the context figures,
// as the chat view computes them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { offeredKinds, lessonsFor, tileLayout, greeting, validImportCode } from '../chat/start-rules.js';
import { kindSummary, defaultOptions } from '../chat/kinds.js';
import { stateText, sections, rowControl, detailActions, figmaReady } from '../chat/connector-rules.js';
import { correctedPower, tariffLevel } from '../chat/power-rules.js';
import { ringFigures, boxFigures, usageView, ringNumber } from '../chat/context-rules.js';
import { nextPermission } from '../chat/modes.js';

test('offered kinds decide the tiles, their layout and the lessons', () => {
  const two = offeredKinds(['design', 'site']);
  assert.deepEqual(two, ['site', 'design']);
  assert.deepEqual(tileLayout(two.length), { columns: '1.25fr 1fr', big: false });
  assert.deepEqual(lessonsFor(two).map((l) => l.id), ['task', 'edit', 'slash']);
  assert.deepEqual(offeredKinds(null), ['site', 'design', 'deck', 'image', 'audit']);
  for (const [count, big] of [[5, true], [4, true], [3, false], [1, false]]) assert.equal(tileLayout(count).big, big, String(count));
  assert.equal(tileLayout(1).columns, '1fr');
});

test('greeting and web-import code', () => {
  assert.equal(greeting('Анна'), 'Что создаём, Анна?');
  assert.equal(greeting(''), 'Что создаём сегодня?');
  for (const [code, ok] of [['k7p-4qx', true], ['K7P4QX', true], ['K7P4Q', false], ['K7P4QXY', false], ['', false], ['К7Р4QX', false]]) {
    assert.equal(validImportCode(code), ok, code);
  }
});

test('kind summaries', () => {
  assert.equal(kindSummary('deck', defaultOptions('deck')), 'Презентация · Claude Opus · Быстро · 8 слайдов');
  assert.equal(kindSummary('audit', defaultOptions('audit')), 'Проверка сайта');
  assert.equal(kindSummary('image', { ratio: '1:1', style: '3d', quality: 'best' }), 'Картинка · 1:1 · 3D · Лучшее');
  assert.equal(kindSummary(null), '');
});

const items = [
  { id: 'figma-token', title: 'Figma', about: 'Макеты из Figma', on: true, auth: 'token', has: true, state: 'ready' },
  { id: 'github', title: 'GitHub', about: 'Репозитории', on: false, auth: 'token', has: false },
  { id: 'context7', title: 'Context7', about: 'Документация библиотек', on: false, suggested: true },
  { id: 'linear', title: 'Linear', about: 'Задачи', on: true, auth: 'oauth', has: false, state: 'needs' },
];

test('connectors sheet: sections, search, state texts and controls', () => {
  assert.deepEqual(sections(items, '').map((s) => [s.title, s.items.map((i) => i.id)]),
    [['Подключённые', ['figma-token', 'linear']], ['Ещё коннекторы', ['context7', 'github']]]);
  assert.deepEqual(sections(items, 'FIGMA').map((s) => s.items.map((i) => i.id)), [['figma-token']]);
  assert.deepEqual(sections(items.filter((i) => !i.on), 'репо').map((s) => s.title), ['Коннекторы']);
  assert.deepEqual(sections(items, 'нет такого'), []);
  assert.deepEqual(items.map(stateText), ['Подключено', '', '', 'Нужен вход']);
  assert.equal(stateText({ state: 'needs', auth: 'token' }), 'Нужен токен');
  assert.deepEqual(rowControl(items[1]), { pill: 'Подключить', action: 'on' });
  assert.equal(rowControl(items[0]).action, 'off');
  assert.equal(rowControl(items[2]).action, 'on');
  assert.ok(figmaReady(items));
  assert.ok(!figmaReady(items.slice(1)));
});

test('connector detail actions', () => {
  const labels = (item) => detailActions(item).map((a) => `${a.label}:${a.action}`);
  assert.deepEqual(labels(items[0]), ['Сменить токен:token', 'Проверить соединение:check', 'Отключить:off', 'Забыть токен:forget']);
  assert.deepEqual(labels(items[1]), ['Ввести токен:on']);
  assert.deepEqual(labels({ ...items[3], help: true }), ['Войти через браузер:login', 'Где взять токен:help', 'Отключить:off']);
  assert.deepEqual(labels({ id: 'x', on: false, auth: 'oauth', has: false }), ['Войти через браузер:on']);
  assert.deepEqual(labels({ id: 'x', on: true, state: 'ready' }), ['Проверить соединение:check', 'Отключить:off']);
});

test('the model choice is corrected by the tariff without being saved', () => {
  const models = [{ id: 'qwen' }];
  const cases = [
    ['chat', 'free', false, [], 'mini'],
    ['local', 'free', false, [], 'local'],
    ['max', 'none', false, [], 'local'],
    ['model:qwen', 'none', false, models, 'model:qwen'],
    ['local', 'paid', false, [], 'auto'],
    ['local', 'paid', true, [], 'local'],
    ['model:gone', 'paid', false, models, 'auto'],
    ['model:gone', 'paid', false, [], 'model:gone'],
    ['chat', 'paid', false, models, 'chat'],
  ];
  for (const [power, level, picked, list, want] of cases) {
    assert.equal(correctedPower(power, { level, picked, models: list }), want, `${power} at ${level}`);
  }
  assert.equal(tariffLevel({ level: 'free' }), 'free');
  assert.equal(tariffLevel({ free: true }), 'none');
  assert.equal(tariffLevel({}), 'paid');
});

test('Shift+Tab cycles the permission modes', () => {
  let mode = 'default';
  for (let i = 0; i < 3; i += 1) mode = nextPermission(mode);
  assert.equal(mode, 'default');
  assert.equal(nextPermission('default'), 'acceptEdits');
});

test('context ring figures', () => {
  const f = ringFigures(81000, 100000);
  assert.equal(f.percent, 81);
  assert.equal(f.colour, '#d29922');
  assert.equal(f.title, 'Контекст: 81.0k из 100.0k токенов (81%)');
  assert.equal(f.warning, 'Контекст заполнен на 81%. Лучше продолжить в новом чате с кратким итогом.');
  assert.equal(ringFigures(95000, 100000).warning, 'Контекст заполнен на 95% — модель начнёт забывать начало беседы.');
  assert.equal(ringFigures(95000, 100000).colour, '#f85149');
  assert.equal(ringFigures(1000, 100000).warning, null);
  assert.equal(ringFigures(1000, 100000).colour, '#4a9eff');
  assert.equal(ringFigures(500000, 100000).percent, 100);
  assert.equal(ringFigures(10, 0), null);
  assert.equal(ringNumber(1_500_000), '1.5M');
  assert.equal(ringNumber(999), '999');
});

test('context box figures', () => {
  assert.equal(boxFigures([{ label: 'Системный текст', chars: 3000 }], 0).heading, 'Занято примерно 1k токенов');
  const box = boxFigures([{ label: 'a', chars: 300 }, { label: 'b', chars: 900 }], 8000, 32000);
  assert.equal(box.heading, 'Занято 8k из 32k токенов');
  assert.deepEqual(box.rows.map((r) => [r.tokens, r.width]), [[2000, '25.00%'], [6000, '75.00%']]);
  assert.deepEqual(box.rows.map((r) => r.colour), ['#8B8B96', '#A970FF']);
  assert.equal(boxFigures([{ label: 'a', chars: 0 }], 0).rows[0].tokens, 1);
  assert.equal(boxFigures([], 0, 1500).heading, 'Занято 1 из 1.5k токенов');
});

test('usage bar', () => {
  assert.equal(usageView({ text: 'x', ratio: 0.3 }, 'auto'), null);
  assert.equal(usageView({ text: 'x', ratio: 0.95 }, 'never'), null);
  assert.equal(usageView({ text: '', ratio: 0.95 }, 'always'), null);
  assert.deepEqual(usageView({ text: 'x', ratio: 0.3 }, 'always'), { text: 'x', title: 'x', width: '30%', red: false });
  assert.deepEqual(usageView({ text: 'x', ratio: 0.92, hint: 'h' }, 'auto'), { text: 'x', title: 'h', width: '92%', red: true });
});
