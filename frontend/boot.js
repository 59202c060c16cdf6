// The window's first script, read before its stylesheets and modules. It subscribes to the
// host's and the terminals' events and tells the host the window is there, so the host prepares
// its answer (projects, conversations, the account) while the page is still being read; what
// arrives meanwhile is held, in order, until the window script takes it. Published as the global
// ZezodoBoot.
(function (global) {
  'use strict';

  const EVENTS = ['host', 'pty'];
  const held = new Map(EVENTS.map((event) => [event, []]));
  const takers = new Map();

  function pass(callback, payload) {
    try {
      callback(payload);
    } catch (error) {
      setTimeout(() => { throw error; });
    }
  }

  function arrived(event, payload) {
    const taker = takers.get(event);
    if (taker) pass(taker, payload);
    else held.get(event).push(payload);
  }

  // Hands `event`'s payloads to `callback` from now on, those held first, in their order.
  function take(event, callback) {
    if (!held.has(event) || takers.has(event)) throw new Error(`ZezodoBoot: ${event}`);
    takers.set(event, callback);
    const queue = held.get(event);
    while (queue.length > 0) pass(callback, queue.shift());
  }

  const bridge = global.__ZEZODO__;
  const send = (msg) => bridge.invoke('host_send', { msg }).catch(() => {});
  // null once both subscriptions stand; otherwise why one failed (the window script logs it).
  const subscribed = !bridge
    ? Promise.resolve('нет моста к приложению')
    : Promise.all(EVENTS.map((event) => bridge.listen(event, (e) =>
      arrived(event, e && typeof e === 'object' ? e.payload : undefined))))
      .then(() => null, (error) => String(error && error.message || error))
      .then((failure) => {
        send({ type: 'shell.ready' });
        send({ type: 'shell.apps' });
        return failure;
      });

  global.ZezodoBoot = Object.freeze({ take, subscribed });
})(window);
