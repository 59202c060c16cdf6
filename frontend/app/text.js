// Small text helpers shared by the window's modules. No DOM here: node --test loads this file.
import { pluralForm } from '../common/plural.js';

// "1 беседа", "3 беседы", "5 бесед": the count with its word.
export function plural(n, one, few, many) {
  return `${n} ${pluralForm(n, [one, few, many])}`;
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
