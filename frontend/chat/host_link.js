// The page talks to the agent host only through this API object. Inside a development
// environment's web panel the environment provides it; inside the application the page installs
// its own replacement, which posts to the window in the "toHost" envelope.
import { logLine } from '../common/log-clip.js';
import { readSaved, writeSaved } from './saved_state.js';

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function installReplacement() {
  if (typeof window.acquireVsCodeApi === 'function') return false;
  const api = Object.freeze({
    postMessage: (msg) => window.parent.postMessage({ __zezodo: 'toHost', msg }, '*'),
    getState: () => (storage() ? readSaved(storage()) : {}),
    setState: (value) => storage() && writeSaved(storage(), value),
  });
  window.acquireVsCodeApi = () => api;
  return true;
}

export const embedded = installReplacement();
const api = window.acquireVsCodeApi();

export const send = (type, fields) => api.postMessage({ ...fields, type });
export const envelope = (message) => window.parent.postMessage(message, '*');
export const getSaved = () => {
  const value = api.getState();
  return value && typeof value === 'object' ? value : {};
};
export const setSaved = (value) => api.setState(value);

// Logging never throws and never floods: one line of at most 2000 characters.
export function log(text) {
  try {
    send('shell.log', { text: logLine(text) });
  } catch {
    // the window is gone; nothing left to tell
  }
}
