// One place where the window's modules meet without importing each other: native events
// ("pty", "fs-change", "closeGuard") and the window's own notices ("usage", "file-written",
// "view-shown", "pane-closed", "pane-resized", "window-resized", "menu-closed").
import { logToHost } from './host-link.js';
import { reasonText } from './text.js';

const listeners = new Map();
export function on(name, fn) {
  if (!listeners.has(name)) listeners.set(name, []);
  listeners.get(name).push(fn);
  return () => {
    const list = listeners.get(name) || [];
    const at = list.indexOf(fn);
    if (at >= 0) list.splice(at, 1);
  };
}

// One failing listener must not keep the others from hearing the event.
export function emit(name, ...args) {
  for (const fn of (listeners.get(name) || []).slice()) {
    try {
      fn(...args);
    } catch (error) {
      logToHost(`окно: ${name}: ${reasonText(error, true)}`);
    }
  }
}
