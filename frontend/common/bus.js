// An event bus: many listeners per event, each with its own unsubscribe, and one listener that
// throws never keeps the others from hearing the event. Each page makes its own instance (the main
// page's hub, the chat's message handlers) with its own way of reporting a failing listener.
// No DOM: node --test loads this file.
export function createBus(report) {
  const listeners = new Map();

  function on(name, fn) {
    if (!listeners.has(name)) listeners.set(name, []);
    listeners.get(name).push(fn);
    return () => {
      const list = listeners.get(name) || [];
      const at = list.indexOf(fn);
      if (at >= 0) list.splice(at, 1);
    };
  }

  function emit(name, ...args) {
    for (const fn of (listeners.get(name) || []).slice()) {
      try {
        fn(...args);
      } catch (error) {
        report(name, error);
      }
    }
  }

  const has = (name) => (listeners.get(name) || []).length > 0;

  return { on, emit, has };
}
