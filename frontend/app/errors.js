// The window has no developer tools: its errors go to the host's log.
import { logToHost } from './host-link.js';
import { baseName, isResizeObserverNotice, reasonText } from './text.js';

export function installErrorReporting() {
  window.addEventListener('error', (e) => {
    const message = e.error instanceof Error ? e.error.message : e.message;
    if (isResizeObserverNotice(message)) return;
    logToHost(`окно: ${message} @${baseName(e.filename)}:${e.lineno}`);
  });
  window.addEventListener('unhandledrejection', (e) => {
    logToHost(`окно (обещание): ${reasonText(e.reason, true)}`);
  });
}
