// The way to the agent host: every message goes out through the native command host_send.
import { nativeBridge } from './native.js';
import { logLine } from '../common/log-clip.js';

export function toHost(msg) {
  const bridge = nativeBridge();
  if (!bridge) {
    console.warn('нет моста к приложению: сообщение не отправлено', msg && msg.type);
    return;
  }
  let pending;
  try {
    pending = bridge.invoke('host_send', { msg });
  } catch (error) {
    console.error('host_send:', error);
    return;
  }
  Promise.resolve(pending).catch((error) => console.error('host_send:', error));
}

// Logging never throws: a value whose text cannot be taken is simply not logged.
export function logToHost(text) {
  try {
    toHost({ type: 'shell.log', text: logLine(text) });
  } catch {
    /* nothing to report it to */
  }
}
