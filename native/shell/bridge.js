// The page's one door to the native layer: window.__ZEZODO__. Injected into the application's
// own top-level page only; a frame inside it (the preview) never gets it.
(function () {
  'use strict';
  if (window.top !== window || location.protocol !== 'zorevo:' || location.host !== 'app') return;
  if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel !== 'function') {
    return;
  }
  const transport = qt.webChannelTransport;
  const Channel = QWebChannel;
  // Page scripts must not talk to the channel behind the bridge's back.

  let nextId = 1;
  const pending = new Map();
  const listeners = new Map();

  function deliver(name, json) {
    const callbacks = listeners.get(name);
    if (!callbacks || callbacks.length === 0) return;
    let payload;
    try {
      payload = JSON.parse(json);
    } catch (error) {
      setTimeout(() => { throw error; });
      return;
    }
    for (const callback of callbacks.slice()) {
      try {
        callback({ event: name, payload });
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  }

  const native = new Promise((resolve) => {
    new Channel(transport, (channel) => {
      const bridge = channel.objects.bridge;
      bridge.settled.connect((id, ok, json) => {
        const call = pending.get(id);
        if (!call) return;
        pending.delete(id);
        const value = json === '' ? undefined : JSON.parse(json);
        if (ok) call.resolve(value === null ? undefined : value);
        else call.reject(value);
      });
      // Events come in batches, a name and its payload's JSON text in turn; each payload is
      // parsed here, once, and only when someone listens.
      bridge.events.connect((batch) => {
        for (let i = 0; i + 1 < batch.length; i += 2) deliver(batch[i], batch[i + 1]);
      });
      resolve(bridge);
    });
  });

  function call(kind, name, args) {
    let text;
    try {
      text = JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(String(error && error.message || error));
    }
    return native.then((bridge) => new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      bridge.invoke(id, kind, String(name), text);
    }));
  }

  function listen(event, callback) {
    if (typeof callback !== 'function') return Promise.reject('callback must be a function');
    const name = String(event);
    return native.then(() => {
      if (!listeners.has(name)) listeners.set(name, []);
      listeners.get(name).push(callback);
      return () => {
        const callbacks = listeners.get(name) || [];
        const at = callbacks.indexOf(callback);
        if (at >= 0) callbacks.splice(at, 1);
      };
    });
  }

  const api = {
    invoke: (command, args) => call('command', command, args),
    listen,
    dialog: Object.freeze({ open: (options) => call('facility', 'dialog.open', options || {}) }),
    process: Object.freeze({ relaunch: () => call('facility', 'process.relaunch', {}) }),
  };
  Object.defineProperty(window, '__ZEZODO__', {
    value: Object.freeze(api), writable: false, configurable: false, enumerable: false,
  });
})();
