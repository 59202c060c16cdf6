// The native layer as the page sees it: the injected global window.__ZEZODO__, read at each use
// so that a page opened outside the application (no bridge) keeps working without it.

export function nativeBridge() {
  const bridge = globalThis.__ZEZODO__;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

// A native command as a promise. Without a bridge (the page opened outside the application) it
// fails at once with a text the caller can show; a bridge that throws rejects the same way.
export function invoke(command, args) {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(new Error('нет моста к приложению'));
  try {
    return Promise.resolve(bridge.invoke(command, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

export function listenNative(event, callback) {
  const bridge = nativeBridge();
  if (!bridge || typeof bridge.listen !== 'function') {
    return Promise.reject(new Error('нет моста к приложению'));
  }
  return bridge.listen(event, (e) => callback(e && typeof e === 'object' ? e.payload : undefined));
}

export function relaunchFacility() {
  const bridge = nativeBridge();
  const relaunch = bridge && bridge.process && bridge.process.relaunch;
  return typeof relaunch === 'function' ? relaunch : null;
}

// The platform's file or folder picker; null when cancelled or when there is no bridge.
export async function openDialog(options) {
  const bridge = nativeBridge();
  const open = bridge && bridge.dialog && bridge.dialog.open;
  if (typeof open !== 'function') return null;
  return open(options);
}
