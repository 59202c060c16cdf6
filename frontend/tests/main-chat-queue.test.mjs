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
