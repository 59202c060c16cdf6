import test from 'node:test';
import assert from 'node:assert/strict';
import { createChatQueue } from '../app/chat-queue.js';

test('messages wait for the chat and then go in arrival order', () => {
  const posted = [];
  const q = createChatQueue((m) => posted.push(m));
  q.send(1);
  q.send(2);
  assert.deepEqual(posted, []);
  assert.equal(q.ready, false);
  q.markReady();
  assert.deepEqual(posted, [1, 2]);
  q.send(3);
  q.markReady();
  assert.deepEqual(posted, [1, 2, 3], 'a second sign of readiness posts nothing again');
  assert.equal(q.ready, true);
});

// The window's task that hears a batch of host lines ends where `later` runs what it was given.
function batched() {
  const posted = [];
  const tasks = [];
  const q = createChatQueue((m) => posted.push(m), (fn) => tasks.push(fn));
  q.markReady();
  const endTask = () => tasks.splice(0).forEach((fn) => fn());
  return { q, posted, endTask };
}

test('pieces of an answer heard together reach the chat as one, in order with the rest', () => {
  const piece = (text, sid) => (sid === undefined ? { type: 'delta', text } : { type: 'delta', text, sid });
  const cases = [
    ['one batch', [piece('a'), piece('b'), piece('c')], [piece('abc')]],
    ['another message between', [piece('a'), { type: 'step', tool: 'x' }, piece('b'), piece('c')],
      [piece('a'), { type: 'step', tool: 'x' }, piece('bc')]],
    ['another conversation', [piece('a', 's1'), piece('b', 's1'), piece('c', 's2')], [piece('ab', 's1'), piece('c', 's2')]],
    ['a piece with more than text is passed as it is', [piece('a'), { type: 'delta', text: 'b', extra: 1 }, piece('c')],
      [piece('a'), { type: 'delta', text: 'b', extra: 1 }, piece('c')]],
    ['a piece that is not text', [piece('a'), { type: 'delta', text: 5 }], [piece('a'), { type: 'delta', text: 5 }]],
  ];
  for (const [name, sent, want] of cases) {
    const { q, posted, endTask } = batched();
    sent.forEach((m) => q.send(m));
    endTask();
    assert.deepEqual(posted, want, name);
  }
});

test('a merged piece goes at the end of the task, and the next batch starts a new one', () => {
  const { q, posted, endTask } = batched();
  const first = { type: 'delta', text: 'a' };
  q.send(first);
  q.send({ type: 'delta', text: 'b' });
  assert.deepEqual(posted, [], 'held until the task ends');
  endTask();
  assert.deepEqual(posted, [{ type: 'delta', text: 'ab' }]);
  assert.deepEqual(first, { type: 'delta', text: 'a' }, 'the message heard is not changed');
  q.send({ type: 'delta', text: 'c' });
  q.send({ type: 'final', text: 'abc' });
  assert.deepEqual(posted.slice(1), [{ type: 'delta', text: 'c' }, { type: 'final', text: 'abc' }], 'posted before what follows it');
  endTask();
  assert.equal(posted.length, 3, 'nothing posted twice');
});

test('pieces queued before the chat is ready are merged when it is', () => {
  const tasks = [];
  const out = [];
  const q = createChatQueue((m) => out.push(m), (fn) => tasks.push(fn));
  q.send({ type: 'reset' });
  q.send({ type: 'delta', text: 'a' });
  q.send({ type: 'delta', text: 'b' });
  q.markReady();
  tasks.splice(0).forEach((fn) => fn());
  assert.deepEqual(out, [{ type: 'reset' }, { type: 'delta', text: 'ab' }]);
});
