// The window's first script, read before its stylesheets and modules. It subscribes to the
// host's and the terminals' events and announces the window (the log line of the bridge's
// facilities, `shell.ready`, `shell.apps`), so the host prepares its answer (projects,
// conversations, the account) while the page is still being read; what arrives meanwhile is
// held, in order, until the window script takes it. Published as the global ZezodoBoot.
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

  // Names of what the bridge offers, one level deep ("dialog.open", "invoke", …), sorted: the
  // host log then shows why, say, an update button is missing.
  function facilityNames(bridge) {
    const names = [];
    for (const key of Object.keys(bridge)) {
      const value = bridge[key];
      if (typeof value === 'function') names.push(key);
      else if (value && typeof value === 'object') {
        for (const sub of Object.keys(value)) {
          if (typeof value[sub] === 'function') names.push(`${key}.${sub}`);
        }
      }
    }
    return names.sort();
  }

  const bridge = global.__ZEZODO__;
  if (bridge) {
    const send = (msg) => bridge.invoke('host_send', { msg }).catch(() => {});
    // The host answers `shell.ready` with the window's state, so the subscriptions come first; a
    // failed one is logged and the window announces itself all the same.
    Promise.all(EVENTS.map((event) => bridge.listen(event, (e) =>
      arrived(event, e && typeof e === 'object' ? e.payload : undefined))))
      .then(() => null, (error) => String(error && error.message || error))
      .then((failure) => {
        if (failure) send({ type: 'shell.log', text: `подписка на хост: ${failure}` });
        send({ type: 'shell.log', text: `окно: возможности — ${facilityNames(bridge).join(', ')}` });
        send({ type: 'shell.ready' });
        send({ type: 'shell.apps' });
      });
  }

  global.ZezodoBoot = Object.freeze({ take });
})(window);
