// Small text helpers shared by the window's modules. No DOM here: node --test loads this file.

// Cuts to at most `max` UTF-16 units without leaving half of a surrogate pair at the end, which
// would turn into a replacement character on its way to the host.
export function clipText(value, max) {
  const text = String(value);
  if (text.length <= max) return text;
  let end = max;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

// Russian plural: "1 беседа", "3 беседы", "5 бесед", "11 бесед", "21 беседа".
export function plural(n, one, few, many) {
  const abs = Math.abs(n);
  const d1 = abs % 10;
  const d2 = abs % 100;
  let word = many;
  if (d1 === 1 && d2 !== 11) word = one;
  else if (d1 >= 2 && d1 <= 4 && (d2 < 12 || d2 > 14)) word = few;
  return `${n} ${word}`;
}

// Home folders read as "~": /Users/<name> on macOS, /home/<name> on Linux.
export function tilde(path) {
  return String(path).replace(/^\/(?:Users|home)\/[^/]+(?=\/|$)/, '~');
}

// "zorevo://app/app/main.js?x#y" → "main.js"
export function baseName(address) {
  const clean = String(address || '').split(/[?#]/)[0];
  return clean.slice(clean.lastIndexOf('/') + 1);
}

// The readable text of a thrown value or a rejection reason.
export function reasonText(reason, preferStack) {
  if (reason && typeof reason === 'object') {
    if (preferStack && typeof reason.stack === 'string' && reason.stack) return reason.stack;
    if (typeof reason.message === 'string' && reason.message) return reason.message;
  }
  try {
    return String(reason);
  } catch {
    return Object.prototype.toString.call(reason);
  }
}

// The engine's notice that a ResizeObserver callback changed sizes again within one frame: the
// layout settles on the next frame, nothing failed, so it is not logged.
export function isResizeObserverNotice(message) {
  return /^(?:Uncaught )?ResizeObserver loop (?:limit exceeded|completed with undelivered notifications)/.test(String(message || ''));
}
