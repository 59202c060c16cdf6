import { test } from 'node:test';
import assert from 'node:assert/strict';
import { visibleText, cleanAnswer, callName } from '../chat/protocol-text.js';
import { userPieces, linkTokens } from '../chat/user-text.js';
import { deliveryHow, hintText, valuePieces, linkValue } from '../chat/composer-rules.js';
import { slashQuery, matchCommands } from '../chat/slash-rules.js';
import { activeAfter, route, endsTurn } from '../chat/dispatch-rules.js';
import { toolOfEntry, resultOk } from '../chat/restore-rules.js';
import { readSaved, writeSaved } from '../chat/saved-state.js';
import { startModes, nextPermission } from '../chat/modes.js';
import { kindSummary, defaultOptions } from '../chat/kinds.js';
import { badgeFor } from '../chat/file-badges.js';

test('visible text of a stream hides the agent protocol', () => {
  const cases = [
    ['text, then an open tool fence', 'Делаю.\n```tool\n{"a":', 'Делаю.\n'],
    ['closed tool fence in the middle', 'a ```tool\nx\n``` b', 'a  b'],
    ['toolbox fence is ordinary code', '```toolbox\nx\n```', '```toolbox\nx\n```'],
    ['tool tag to the end', 'ok <tool_call>{"x":1}', 'ok '],
    ['prefixed invoke tag', 'ok <invoke name="x">', 'ok '],
    ['think blocks, closed and open', 'a<think>x</think>b<THINKING>y', 'ab'],
    ['channel analysis', 'a<|channel|>analysis hmm<|end|>b', 'ab'],
    ['JSON call start', 'a {"tool": "write_file"', 'a '],
    ['markers', '<|start|>assistant<|message|>hi<|return|>', 'hi'],
    ['python tag', 'a<|python_tag|>x()', 'a'],
    ['DSML', 'a<｜DSML｜function_calls>', 'a'],
    ['fullwidth bar call begin', 'a<｜tool▁calls▁begin｜>', 'a'],
    ['plain text untouched', 'if a < b then {x}', 'if a < b then {x}'],
  ];
  for (const [name, raw, want] of cases) assert.equal(visibleText(raw), want, name);
});

test('stored answers lose calls written as text', () => {
  const cases = [
    ['only a JSON call', '{"tool": "write_file", "args": {"path": "a"}}', '', ['write_file']],
    ['JSON-looking line that is not a call', '{"tool": broken', '{"tool": broken', []],
    ['DSML block with a name', 'Готово.\n<|DSML|function_calls><invoke name="browser_click"></invoke></|DSML|function_calls>', 'Готово.\n', ['browser_click']],
    ['tool block unclosed', 'x<tool><tool_call>{"name": "run"}', 'x', ['run']],
    ['bare marker line', 'a\ntool_call\nb', 'a\n\nb', []],
  ];
  for (const [name, text, want, calls] of cases) {
    const got = cleanAnswer(text);
    assert.equal(got.text, want, name);
    assert.deepEqual(got.calls, calls, name);
  }
  const names = [['', 'инструмент'], ['browser_browser_click', 'браузер · click'], ['write_file', 'write file']];
  for (const [raw, want] of names) assert.equal(callName(raw), want);
});

test('user message pieces', () => {
  const lines = (n) => Array.from({ length: n }, (_, i) => `line ${i + 1}`).join('\n');
  const cases = [
    ['fenced block in the middle', 'до\n```\nx\ny\n```\nпосле',
      [{ type: 'text', text: 'до' }, { type: 'block', title: 'Код · 2 стр.', body: 'x\ny' }, { type: 'text', text: 'после' }]],
    ['log block', '```\nnpm ERR! x\n```', [{ type: 'block', title: 'Журнал · 1 стр.', body: 'npm ERR! x' }]],
    ['stack location is a log', '```js\n    at /app/a.js:12:5\n```', [{ type: 'block', title: 'Журнал · 1 стр.', body: '    at /app/a.js:12:5' }]],
    ['language in capitals', '```py\nx\n```', [{ type: 'block', title: 'PY · 1 стр.', body: 'x' }]],
    ['14 lines show whole', lines(14), [{ type: 'text', text: lines(14) }]],
    ['blank pieces skipped, edges trimmed', '\n\n  \nx\n\n', [{ type: 'text', text: 'x' }]],
  ];
  for (const [name, text, want] of cases) assert.deepEqual(userPieces(text), want, name);
  const long = userPieces(lines(15))[0];
  assert.equal(long.text, lines(6));
  assert.equal(long.moreCount, 9);
});

test('links in user messages', () => {
  const cases = [
    ['sentence ends with ").', '(см. https://a.ru/x).', [{ text: '(см. ' }, { text: 'https://a.ru/x', url: 'https://a.ru/x' }, { text: ').' }]],
    ['balanced parentheses kept', 'https://w.org/A_(b) ok', [{ text: 'https://w.org/A_(b)', url: 'https://w.org/A_(b)' }, { text: ' ok' }]],
    ['markdown link shows its label', 'это [слово](https://a.ru) тут', [{ text: 'это ' }, { text: 'слово', url: 'https://a.ru' }, { text: ' тут' }]],
    ['other schemes stay text', 'javascript:alert(1) [x](javascript:y)', [{ text: 'javascript:alert(1) [x](javascript:y)' }]],
    ['quote ends the address', '"https://a.ru"', [{ text: '"' }, { text: 'https://a.ru', url: 'https://a.ru' }, { text: '"' }]],
  ];
  for (const [name, text, want] of cases) assert.deepEqual(linkTokens(text), want, name);
});

test('delivery while busy', () => {
  const cases = [
    [undefined, false, 'сделай', 'steer'], [undefined, true, 'сделай', 'queue'],
    ['queue', false, 'сделай', 'queue'], ['queue', true, 'сделай', 'steer'],
    ['interrupt', false, 'сделай', 'interrupt'], ['interrupt', true, 'сделай', 'queue'],
    ['queue', false, 'Ответы на вопросы плана: да', 'steer'], ['interrupt', true, 'Ответы на вопросы плана', 'steer'],
  ];
  for (const [setting, alt, text, want] of cases) assert.equal(deliveryHow(setting, alt, text), want, `${setting} ${alt}`);
});

test('composer hint', () => {
  const base = { agreementWaits: false, interrupted: false, busy: false, newMessages: 'steer', kindHint: '', empty: true, cmdEnter: false };
  const cases = [
    [{}, 'Что сделаем? / — команды'],
    [{ cmdEnter: true }, 'Что сделаем? ⌘Enter — отправить'],
    [{ empty: false }, 'Что дальше?'],
    [{ kindHint: 'Опишите проект' }, 'Опишите проект'],
    [{ kindHint: 'Опишите проект', empty: false }, 'Что дальше?'],
    [{ busy: true }, 'Работаю · Enter — дополнить, ⌥Enter — в очередь'],
    [{ busy: true, newMessages: 'queue' }, 'Работаю · Enter — в очередь, ⌥Enter — дополнить'],
    [{ busy: true, interrupted: true }, 'Работаю · Enter — дополнить, ⌥Enter — в очередь'],
    [{ interrupted: true }, 'Прервано. Что сделать вместо этого?'],
    [{ agreementWaits: true, busy: true }, 'Правка к плану — или «Согласовать и начать»'],
  ];
  for (const [over, want] of cases) assert.equal(hintText({ ...base, ...over }), want, JSON.stringify(over));
});

test('composer value links', () => {
  assert.deepEqual(valuePieces('a [w](https://x.ru) b'), [{ text: 'a ' }, { text: 'w', url: 'https://x.ru' }, { text: ' b' }]);
  assert.deepEqual(valuePieces('[w](ftp://x)'), [{ text: '[w](ftp://x)' }]);
  assert.equal(linkValue('https://x.ru', 'https://x.ru'), 'https://x.ru');
  assert.equal(linkValue('a [b]', 'https://x.ru'), '[a b](https://x.ru)');
});

test('slash commands', () => {
  const words = (q, ctx) => matchCommands(q, ctx).map((c) => c.word);
  assert.equal(slashQuery('/ПРЕ'), 'пре');
  assert.equal(slashQuery('/a b'), null);
  assert.equal(slashQuery('a/'), null);
  assert.equal(slashQuery('/'), '');
  assert.deepEqual(words('пре'), ['презентация', 'предпросмотр']);
  assert.deepEqual(words('img'), ['картинка']);
  assert.deepEqual(words('fig'), ['коннекторы']);
  assert.equal(words('').length, 12);
  assert.deepEqual(words('', { kind: 'deck' }).filter((w) => ['план', 'вопрос'].includes(w)), []);
  assert.deepEqual(words('', { kind: 'site' }).filter((w) => ['план', 'вопрос'].includes(w)), ['план', 'вопрос']);
  assert.deepEqual(words('', { offered: ['site'] }).slice(0, 2), ['сайт', 'план']);
});

test('routing of incoming messages', () => {
  const cases = [
    [null, 'a', 'drop'], [{ text: 'x' }, 'a', 'drop'], [{ type: 5 }, 'a', 'drop'],
    [{ type: 'step', sid: 'b' }, 'a', 'drop'], [{ type: 'step', sid: 'a' }, 'a', 'own'],
    [{ type: 'step' }, 'a', 'own'], [{ type: 'step', sid: 'b' }, '', 'own'],
    [{ type: 'snippetOut', sid: 'b' }, 'a', 'drop'], [{ type: 'snippetOut' }, 'a', 'outside'],
    [{ type: 'diff' }, '', 'drop'], [{ type: 'mode', permissionMode: 'plan' }, '', 'own'], [{ type: 'mode' }, '', 'feed'],
    [{ type: 'final' }, '', 'feed'], [{ type: 'whatever' }, '', 'feed'], [{ type: 'notify' }, '', 'feed'],
  ];
  for (const [msg, sid, want] of cases) assert.equal(route(msg, sid), want, JSON.stringify(msg));
  assert.ok(endsTurn({ type: 'final' }));
  assert.ok(endsTurn({ type: 'error', sid: 'a' }));
  assert.ok(!endsTurn({ type: 'error' }));
});

test('the conversation put on screen becomes the active one before the filter', () => {
  const cases = [
    // [message, active before, active after, route]
    [{ type: 'restore', sid: 'b' }, 'a', 'b', 'own'],
    [{ type: 'reset', sid: 'n' }, 'a', 'n', 'own'],
    [{ type: 'restore' }, 'a', 'a', 'own'],
    [{ type: 'restore', sid: '' }, 'a', 'a', 'own'],
    [{ type: 'reset', sid: 5 }, 'a', 'a', 'own'],
    [{ type: 'step', sid: 'b' }, 'a', 'a', 'drop'],
    [{ type: 'tabs', sid: 'b' }, 'a', 'a', 'drop'],
    [null, 'a', 'a', 'drop'],
  ];
  for (const [msg, before, after, where] of cases) {
    const sid = activeAfter(msg, before);
    assert.equal(sid, after, JSON.stringify(msg));
    assert.equal(route(msg, sid), where, JSON.stringify(msg));
  }
});

test('stored tool entries, including legacy text', () => {
  const cases = [
    [{ text: 'x', meta: { tool: 'read_file', args: { path: 'a' } } }, { tool: 'read_file', args: { path: 'a' } }],
    [{ text: 'x', meta: { tool: 'read_file', args: [1] } }, { tool: 'read_file', args: {} }],
    [{ text: 'read_file {"path":"a"}' }, { tool: 'read_file', args: { path: 'a' } }],
    [{ text: 'read_file {"path":' }, { tool: 'read_file', args: {} }],
    [{ text: 'list_dir' }, { tool: 'list_dir', args: {} }],
    [{ text: 'Что-то ' + 'я'.repeat(100) }, { tool: ('Что-то ' + 'я'.repeat(100)).slice(0, 80), args: {} }],
  ];
  for (const [entry, want] of cases) assert.deepEqual(toolOfEntry(entry), want, entry.text);
  const oks = [[{ meta: { ok: false }, text: 'fine' }, false], [{ text: 'Ошибка: нет' }, false], [{ text: 'ERROR x' }, false],
    [{ text: 'всё хорошо' }, true], [{ meta: { ok: true }, text: 'error' }, true]];
  for (const [entry, want] of oks) assert.equal(resultOk(entry), want, entry.text);
});

test('saved state and start modes', () => {
  const store = (v) => ({ getItem: () => v, setItem() { throw new Error('full'); } });
  assert.deepEqual(readSaved(store('{"mode":"ask"}')), { mode: 'ask' });
  for (const bad of [null, 'nope', '[1]', '5', '"x"']) assert.deepEqual(readSaved(store(bad)), {});
  assert.doesNotThrow(() => writeSaved(store(null), { mode: 'ask' }));
  const cases = [[{}, 'agent', 'auto'], [{ mode: 'plan', power: 'local' }, 'agent', 'auto'],
    [{ mode: 'debug', power: 'model:x' }, 'debug', 'model:x'], [{ mode: 7, power: 3 }, 'agent', 'auto']];
  for (const [saved, mode, power] of cases) {
    assert.equal(startModes(saved).mode, mode);
    assert.equal(startModes(saved).power, power);
  }
  assert.equal(nextPermission(nextPermission(nextPermission('default'))), 'default');
});

test('kinds and badges', () => {
  assert.equal(kindSummary('deck', defaultOptions('deck')), 'Презентация · Claude Opus · Быстро · 8 слайдов');
  assert.equal(kindSummary('audit', defaultOptions('audit')), 'Проверка сайта');
  assert.equal(kindSummary('nope', {}), '');
  assert.deepEqual(badgeFor('src/App.TSX'), { text: '⚛', colour: '#61dafb' });
  assert.deepEqual(badgeFor('Makefile'), { text: '•', colour: '' });
  assert.deepEqual(badgeFor('.env'), { text: '•', colour: '#8b949e' });
});

test('attachment chips: elements, design notes, pictures, folders and files', async () => {
  const { chipKind } = await import('../chat/attach-rules.js');
  const cases = [
    ['◎ h1#title', 'element', { type: 'element', name: 'h1#title' }],
    ['📍 Метки на странице: 3', 'pins', { type: 'element', name: '📍 Метки на странице: 3' }],
    ['✎ «Новое»', 'textEdit', { type: 'element', name: '✎ «Новое»' }],
    ['shot.png', 'image', { type: 'image', name: 'shot.png' }],
    ['src/', 'folder', { type: 'folder', name: 'src/' }],
    ['a.css', 'file', { type: 'file', name: 'a.css' }],
  ];
  for (const [text, kind, expected] of cases) assert.deepEqual(chipKind(text, kind), expected, text);
});
