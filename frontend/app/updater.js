// The updater as the page sees it. The host checks the signed manifest, downloads the package,
// verifies its signature and replaces the application's folder; it offers this only when the
// application runs from a folder of its own (`updater` in `shell.aboutInfo`). A system package is
// updated by the package manager instead, and then there is no updater.
import { toHost } from './host-link.js';
import { handleShell } from './shell-messages.js';

let available = false;
let pending = null; // { expect, resolve, reject, onEvent }

handleShell('shell.aboutInfo', (m) => {
  available = m.updater === true;
});

handleShell('shell.updateInstall', (m) => {
  if (!pending) return;
  const { expect, resolve, reject, onEvent } = pending;
  if (m.event === 'failed') {
    pending = null;
    reject(new Error(String(m.error || 'обновление не удалось')));
  } else if (m.event === expect) {
    pending = null;
    resolve(m.event === 'found' ? { version: String(m.version || '') } : undefined);
  } else if (m.event === 'none' && expect === 'found') {
    pending = null;
    resolve(null);
  } else if (onEvent && (m.event === 'started' || m.event === 'progress' || m.event === 'finished')) {
    onEvent(m);
  }
});

function ask(type, expect, onEvent = null) {
  if (pending) return Promise.reject(new Error('обновление уже идёт'));
  return new Promise((resolve, reject) => {
    pending = { expect, resolve, reject, onEvent };
    toHost({ type });
  });
}

const updater = Object.freeze({
  // The new version ({version}) or null when the manifest offers none newer.
  check: () => ask('update.prepare', 'found'),
  // Progress events: {event: "started", total}, {event: "progress", chunk}, {event: "finished"}.
  downloadAndInstall: (onEvent) => ask('update.install', 'installed', onEvent),
});

export function pageUpdater() {
  return available ? updater : null;
}
