import test from 'node:test';
import assert from 'node:assert/strict';
import { rowActions, rowChips, setMessage, valueColumn } from '../app/keys-rules.js';

test('chips of a key row by status, need and place', () => {
  const cases = [
    [{ status: 'set', files: ['.env'], remembered: true }, ['задана/lime', '.env/plain', 'копия в связке/violet']],
    [{ status: 'set', files: ['.env', '.env.local'] }, ['задана/lime', '.env, .env.local/plain']],
    [{ status: 'empty', files: ['.env'], required: true }, ['пустая/red', 'нужна проекту/plain', '.env/plain']],
    [{ status: 'missing', files: [], required: true }, ['не задана/red', 'нужна проекту/plain', '—/plain']],
    [{ status: 'remembered', files: [], remembered: true }, ['есть только в связке ключей/violet', 'связка ключей/plain']],
    [{ status: 'empty', files: [], remembered: true }, ['пустая/red', 'связка ключей/plain']],
  ];
  for (const [row, expected] of cases) {
    assert.deepEqual(rowChips(row).map((c) => `${c.text}/${c.look}`), expected, JSON.stringify(row));
  }
});

test('actions and the value column by status', () => {
  assert.deepEqual(rowActions({ status: 'set' }), ['eye', 'copy', 'edit', 'delete']);
  assert.deepEqual(rowActions({ status: 'remembered' }), ['restore', 'edit', 'delete']);
  assert.deepEqual(rowActions({ status: 'empty' }), ['edit', 'delete']);
  assert.deepEqual(rowActions({ status: 'missing' }), ['edit', 'delete']);
  assert.deepEqual(valueColumn({ status: 'set', masked: 'sk-•••' }), { text: 'sk-•••', shown: false });
  assert.deepEqual(valueColumn({ status: 'set', masked: 'sk-•••' }, 'sk-123'), { text: 'sk-123', shown: true });
  assert.deepEqual(valueColumn({ status: 'empty', masked: '' }), { text: '', shown: false });
  assert.deepEqual(valueColumn({ status: 'remembered', masked: 'x' }, 'v'), { text: '', shown: false });
  assert.deepEqual(valueColumn({ status: 'missing' }), { text: '', shown: false });
});

test('a key name is trimmed and upper-cased, the value goes as typed', () => {
  assert.deepEqual(setMessage(' api_key ', ' v a l ', '.env.local'),
    { type: 'shell.envSet', name: 'API_KEY', value: ' v a l ', file: '.env.local' });
  assert.equal(setMessage('x', '', 'other').file, '.env');
});
