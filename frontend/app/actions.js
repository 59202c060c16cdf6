// Named actions of the window: the application menu, the page's shortcuts and other modules
// run them by name, and the module that owns an action defines it. A name nobody defined does
// nothing.
import { act } from './act.js';

const actions = new Map();

export function defineAction(name, fn) {
  actions.set(name, fn);
}

export function hasAction(name) {
  return actions.has(name);
}

export function runAction(name, ...args) {
  const fn = actions.get(name);
  if (!fn) return false;
  fn(...args);
  return true;
}

// The menu and the key handler both come through here, so the same shortcut delivered both ways
// within the de-duplication window runs once.
export function actOn(name) {
  if (typeof name !== 'string' || !actions.has(name)) return false;
  return act(name, () => runAction(name));
}
