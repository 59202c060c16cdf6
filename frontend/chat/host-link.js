// The page talks to the agent host only through this API object. Inside a development
// environment's web panel the environment provides it; inside the application the page installs
// its own replacement, which posts to the window in the "toHost" envelope.
import { logLine } from '../common/log-clip.js';
import { readSaved, writeSaved } from './saved-state.js';

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// Inside the application the chat is the main page's own `#chat` frame. Framed by any other
// page (the preview, a page shown in an answer) it would take that page's messages for the
// host's and hand it its own, so there it stays silent.
function ownFrame() {
  try {
    const box = window.frameElement;
    return window.parent !== window && window.parent === window.top && box !== null && box.id === 'chat'
      && window.parent.location.origin === window.location.origin;
  } catch {
    return false;
  }
}

export let refused = false;

function installReplacement() {
  if (typeof window.acquireVsCodeApi === 'function') return false;
  refused = !ownFrame();
  const api = Object.freeze({
    postMessage: (msg) => refused || window.parent.postMessage({ __zezodo: 'toHost', msg }, '*'),
    getState: () => (storage() ? readSaved(storage()) : {}),
    setState: (value) => storage() && writeSaved(storage(), value),
  });
  window.acquireVsCodeApi = () => api;
  return true;
}

export const embedded = installReplacement();
const api = window.acquireVsCodeApi();

export const send = (type, fields) => api.postMessage({ ...fields, type });
export const envelope = (message) => refused || window.parent.postMessage(message, '*');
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
