import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';

const source = readFileSync(new URL('../boot.js', import.meta.url), 'utf8');
const settled = () => new Promise((resolve) => setImmediate(resolve));

// boot.js in a window of its own, with a bridge whose subscriptions succeed or fail as told.
function boot({ listenFails = false, bridge = true } = {}) {
  const sent = [];
  const listeners = new Map();
  const thrown = [];
  const window = {
    setTimeout: (fn) => { try { fn(); } catch (error) { thrown.push(error.message); } },
  };
  if (bridge) {
    window.__ZEZODO__ = {
      listen: (event, callback) => {
        if (listenFails && event === 'pty') return Promise.reject(new Error('нет такого события'));
        listeners.set(event, callback);
        return Promise.resolve(() => {});
      },
      invoke: (command, args) => {
        sent.push(args.msg.type === 'shell.log' ? args.msg.text : args.msg.type);
        return Promise.resolve();
      },
      dialog: { open: () => {} },
    };
  }
  runInNewContext(source, { window, setTimeout: window.setTimeout, Promise, Map, Error, String, Object });
  const emit = (event, payload) => listeners.get(event)({ event, payload });
  return { api: window.ZezodoBoot, sent, emit, thrown };
}

test('the window is announced at once; what the host answers meanwhile is held in order', async () => {
  const { api, sent, emit, thrown } = boot();
  await settled();
  assert.deepEqual(sent, ['окно: возможности — dialog.open, invoke, listen', 'shell.ready', 'shell.apps']);

  emit('host', { type: 'shell.projects' });
  emit('pty', { id: 1, data: 'YQ==' });
  emit('host', { type: 'shell.sessions' });
  const got = [];
  api.take('host', (p) => {
    got.push(p.type);
    if (p.type === 'shell.projects') throw new Error('сбой обработчика');
  });
  emit('host', { type: 'restore' });
  assert.deepEqual(got, ['shell.projects', 'shell.sessions', 'restore'], 'held first, then live');
  assert.deepEqual(thrown, ['сбой обработчика'], "a handler's failure is reported and does not stop the queue");

  const terminal = [];
  api.take('pty', (p) => terminal.push(p.id));
  assert.deepEqual(terminal, [1]);
  assert.throws(() => api.take('host', () => {}), /host/, 'a second taker is refused');
  assert.throws(() => api.take('menu', () => {}), /menu/, 'only the held events can be taken');
});

test('a failed subscription is logged and the window still announces itself', async () => {
  const failed = boot({ listenFails: true });
  await settled();
  assert.deepEqual(failed.sent, [
    'подписка на хост: нет такого события', 'окно: возможности — dialog.open, invoke, listen',
    'shell.ready', 'shell.apps',
  ]);

  const outside = boot({ bridge: false });
  await settled();
  assert.deepEqual(outside.sent, []);
  assert.equal(typeof outside.api.take, 'function');
});
