import test from 'node:test';
import assert from 'node:assert/strict';
import '../restore-session.js';

const { asEntries, shouldKeepLive } = globalThis.ZezodoRestore;

test('asEntries puts a conversation back into a list', () => {
  const a = { kind: 'user', text: 'a' };
  const b = { kind: 'final', text: 'b' };
  const c = { kind: 'note', text: 'c' };
  const list = [a, 'kept as it is', b];
  const cases = [
    ['a list is returned as it is', list, list],
    ['keys 10, 2, 1 go in numeric order', { 10: c, 2: b, 1: a }, [a, b, c]],
    ['values that are not objects are dropped', { 0: a, 1: 'x', 2: 5, 3: null, 4: [b], 5: c }, [a, c]],
    ['keys that are not numbers go last', { x: c, 1: b, 0: a }, [a, b, c]],
    ['an empty object gives an empty list', {}, []],
    ['null gives an empty list', null, []],
    ['undefined gives an empty list', undefined, []],
    ['a string gives an empty list', '[{"kind":"user"}]', []],
    ['a number gives an empty list', 7, []],
  ];
  for (const [name, input, expected] of cases) {
    const got = asEntries(input);
    if (Array.isArray(input)) assert.equal(got, input, name);
    else assert.deepEqual(got, expected, name);
  }
});

test('shouldKeepLive only for the same non-empty conversation with a thread', () => {
  const cases = [
    ['a', 'a', true, true],
    ['a', 'a', false, false],
    ['a', 'b', true, false],
    ['', '', true, false],
    ['a', '', true, false],
    ['', 'a', true, false],
    ['a', undefined, true, false],
    ['a', 'a', 'yes', false],
  ];
  for (const [viewSid, sid, hasThread, expected] of cases) {
    assert.equal(shouldKeepLive(viewSid, sid, hasThread), expected, JSON.stringify([viewSid, sid, hasThread]));
  }
});
