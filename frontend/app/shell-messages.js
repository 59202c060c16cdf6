// The dispatcher of window messages. Each window module registers the types it handles; a type
// may have several handlers (the project list, for one, concerns the side bar, the terminal and
// the file tree). A type that nobody handles is ignored.
import { emit, on } from './hub.js';

const key = (type) => `message:${type}`;

export function handleShell(type, fn) {
  return on(key(type), fn);
}

export function onShell(m) {
  emit(key(m.type), m);
}
