import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createBus } from '../common/bus.js';
import { logLine } from '../common/log-clip.js';
import { pluralForm } from '../common/plural.js';

test('the bus: many listeners in order, unsubscribe, a failing listener reported and skipped', () => {
  const failures = [];
  const bus = createBus((name, error) => failures.push([name, error.message]));
  const heard = [];
  bus.on('a', (x) => heard.push(['first', x]));
  const off = bus.on('a', (x) => heard.push(['second', x]));
  bus.on('a', () => { throw new Error('сломался'); });
  bus.on('a', (x) => heard.push(['last', x]));
  bus.emit('a', 1);
  assert.deepEqual(heard, [['first', 1], ['second', 1], ['last', 1]]);
  assert.deepEqual(failures, [['a', 'сломался']]);

  heard.length = 0;
  off();
  off();
  bus.emit('a', 2);
  assert.deepEqual(heard, [['first', 2], ['last', 2]]);
  assert.ok(bus.has('a'));
  assert.ok(!bus.has('b'));
  bus.emit('b');
});

test('a listener added while an event is delivered hears only the next one', () => {
  const bus = createBus(() => {});
  const heard = [];
  bus.on('a', () => bus.on('a', (x) => heard.push(x)));
  bus.emit('a', 1);
  bus.emit('a', 2);
  assert.deepEqual(heard, [2]);
});

test('the Russian plural rule', () => {
  const forms = ['файл', 'файла', 'файлов'];
  const cases = [[0, 'файлов'], [1, 'файл'], [2, 'файла'], [4, 'файла'], [5, 'файлов'], [11, 'файлов'],
    [12, 'файлов'], [14, 'файлов'], [21, 'файл'], [22, 'файла'], [101, 'файл'], [111, 'файлов'],
    [1000000, 'файлов'], [-3, 'файла'], [2.7, 'файла'], ['7', 'файлов'], [NaN, 'файлов']];
  for (const [n, want] of cases) assert.equal(pluralForm(n, forms), want, String(n));
});

test('a log line is at most 2000 units and never ends in half a pair', () => {
  assert.equal(logLine('x'.repeat(5000)).length, 2000);
  assert.equal(logLine(`${'x'.repeat(1999)}😀`), 'x'.repeat(1999));
  assert.equal(logLine(42), '42');
});
