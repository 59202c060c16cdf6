// A long conversation: where a stored one may be drawn in parts, the visible text of a long
// stream worked out piece by piece, and the code-block registry letting go of blocks no longer
// shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { visibleText, VisibleStream } from '../chat/protocol-text.js';
import { restoreCuts } from '../chat/restore-rules.js';
import { CodeRegistry } from '../chat/code-registry.js';

const kinds = (list) => list.split(' ').map((kind) => ({ kind, text: '' }));

test('a stored conversation is cut only before a turn that starts afresh', () => {
  const cases = [
    ['one turn', 'user final', [0]],
    ['turns', 'user thought tool result final user final user note', [0, 5, 7]],
    ['answers before the first user entry', 'final note user final', [0, 2]],
    ['a step still waiting for its result at the next user entry', 'user tool user result final user final', [0, 5]],
    ['a result without a step', 'user result user final', [0, 2]],
    ['nothing after the first plan card', 'user final user plan user subtask user final', [0, 2]],
    ['a subtask alone', 'user final user subtask user final', [0, 2]],
    ['a budget line', 'user budget user final', [0]],
    ['cards of their own', 'user approval ask final user questions access user final', [0, 4, 7]],
    ['empty', '', [0]],
  ];
  for (const [name, list, want] of cases) assert.deepEqual(restoreCuts(list ? kinds(list) : []), want, name);
});

// Streams cut into pieces of every size: the text shown after each piece is the text the whole
// stream so far gives.
test('the visible text of a stream, piece by piece, is that of the whole', () => {
  const streams = [
    'Абзац.\n\n- пункт\n```js\nconst a = { b: 1 };\nif (a < b) {}\n```\nконец\n',
    'Начало\n<think>\nдумаю\nещё\n</think>\nответ\nдальше\n',
    'Начало\n<think>\nдумаю без конца\nи дальше\n',
    'Текст\n{\n"tool": "write_file", "args": {}}\nпосле\n',
    'Текст {\n\n  "tool": "x"}\n',
    'a\n```tool\n{"x":1}\n```\nb\n```tool\nоткрыт\n',
    'a\n<|channel|>analysis\nскрыто\n<|end|>\nb\n<|start|>assistant<|message|>\nc\n',
    'a\n<tool_call>\n{"name": "x"}\n</tool_call>\nпосле\n',
    'a\nb <｜DSML｜function_calls>\nx\n',
    'строка\n[TOOL_CALLS]\nx\n',
    'a\n<thi\nnk>\nb\n</think>\nc\n',
    'a\r\nb\r\n<think>x</think>\r\nc\n',
  ];
  for (const stream of streams) {
    for (const size of [1, 2, 3, 7, 64]) {
      const v = new VisibleStream();
      for (let at = 0; at < stream.length; at += size) {
        v.add(stream.slice(at, at + size));
        const raw = stream.slice(0, at + size);
        assert.equal(v.text(), visibleText(raw), `${JSON.stringify(raw)} in pieces of ${size}`);
      }
    }
  }
});

test('a long stream settles what it has shown: each look costs its newest part', () => {
  const v = new VisibleStream();
  for (let i = 0; i < 2000; i += 1) {
    v.add(`строка ${i} с \`кодом\` и <b>разметкой</b> {x}\n`);
    v.text();
  }
  v.add('хвост без конца строки');
  assert.equal(v.text(), visibleText(v.raw));
  assert.equal(v.raw.length - v.from, 'хвост без конца строки'.length);
});

test('the code-block registry keeps the array contract and lets go of blocks not shown', () => {
  let shown = [];
  const tasks = [];
  const reg = new CodeRegistry(() => shown, (fn) => tasks.push(fn));
  assert.equal(reg.push('a') - 1, 0);
  assert.equal(reg.push('b') - 1, 1);
  assert.equal(reg.length, 2);
  reg.length = 1; // a repaint draws the blocks from here on anew
  assert.equal(reg.at(1), undefined);
  assert.equal(reg.push('c') - 1, 1);
  assert.equal(reg.at(1), 'c');
  assert.equal(reg.at(0), 'a');

  // A stream redrawn and removed again and again, one block of it always on the page.
  for (let round = 0; round < 5000; round += 1) {
    const id = reg.push(`блок ${round}`) - 1;
    shown = [0, id];
    while (tasks.length) tasks.shift()();
  }
  assert.ok(reg.size <= 512, `${reg.size} sources kept`);
  assert.equal(reg.at(0), 'a');
  assert.equal(reg.at(reg.length - 1), 'блок 4999');
  // Never in the task that registered them: blocks not on the page yet are kept until then.
  const before = reg.length;
  for (let i = 0; i < 600; i += 1) reg.push(`новый ${i}`);
  assert.equal(reg.at(before), 'новый 0');
});
