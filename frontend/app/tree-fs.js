// The native file commands of the tree (fs_create, fs_rename, fs_trash, fs_watch). Outside the
// application there is no bridge, and each fails at once with a text the tree can show.
import { nativeBridge } from './native.js';

export function fsInvoke(command, args) {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(new Error('нет моста к приложению'));
  try {
    return Promise.resolve(bridge.invoke(command, args));
  } catch (error) {
    return Promise.reject(error);
  }
}
