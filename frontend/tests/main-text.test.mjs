import test from 'node:test';
import assert from 'node:assert/strict';
import { baseName, isResizeObserverNotice, plural, reasonText, tilde } from '../app/text.js';
import { clipText } from '../common/log-clip.js';

test('Russian plural by the last one and two digits', () => {
  const forms = ['беседа', 'беседы', 'бесед'];
  const cases = [
    [0, '0 бесед'], [1, '1 беседа'], [2, '2 беседы'], [4, '4 беседы'], [5, '5 бесед'], [11, '11 бесед'],
    [12, '12 бесед'], [14, '14 бесед'], [21, '21 беседа'], [22, '22 беседы'], [101, '101 беседа'],
    [111, '111 бесед'], [112, '112 бесед'], [1004, '1004 беседы'],
  ];
  for (const [n, expected] of cases) assert.equal(plural(n, ...forms), expected);
});

test('clipText keeps the first characters and never half a pair', () => {
  assert.equal(clipText('x'.repeat(5000), 2000), 'x'.repeat(2000));
  assert.equal(clipText('short', 2000), 'short');
  const emoji = `${'x'.repeat(1999)}😀tail`;
  assert.equal(clipText(emoji, 2000), 'x'.repeat(1999));
  assert.equal(clipText(12345, 3), '123');
  assert.equal(clipText(null, 10), 'null');
});

test('tilde shortens home folders only at the start', () => {
  const cases = [
    ['/Users/anna/Zezodo/site', '~/Zezodo/site'],
    ['/Users/anna', '~'],
    ['/home/anna/p', '~/p'],
    ['/Users/', '/Users/'],
    ['/tmp/Users/anna', '/tmp/Users/anna'],
    ['/Usersanna/x', '/Usersanna/x'],
  ];
  for (const [path, expected] of cases) assert.equal(tilde(path), expected);
});

test('baseName and reasonText for the error log', () => {
  assert.equal(baseName('zorevo://app/app/main.js?v=1#x'), 'main.js');
  assert.equal(baseName(''), '');
  assert.equal(baseName(undefined), '');
  const error = new Error('boom');
  assert.match(reasonText(error, true), /^Error: boom\n/);
  assert.equal(reasonText(error, false), 'boom');
  assert.equal(reasonText({ message: 'm' }, true), 'm');
  assert.equal(reasonText('plain', true), 'plain');
  assert.equal(reasonText(Object.create(null), true), '[object Object]');
});

test('ResizeObserver loop notices are told apart from errors', () => {
  const cases = [
    ['ResizeObserver loop limit exceeded', true],
    ['ResizeObserver loop completed with undelivered notifications.', true],
    ['Uncaught ResizeObserver loop limit exceeded', true],
    ['TypeError: ResizeObserver loop is not a function', false],
    ['Uncaught TypeError: x is undefined', false],
    ['', false],
    [undefined, false],
  ];
  for (const [message, notice] of cases) assert.equal(isResizeObserverNotice(message), notice, String(message));
});
