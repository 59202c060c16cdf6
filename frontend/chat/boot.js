// Runs before the main script: the host API, error logging, the refusal of messages from any
// window but the parent, the restore diagnostic and the exchanges with the window.
import { S } from './state.js';
import { embedded, log, refused } from './host-link.js';
import { installMenuLink } from './menu-link.js';
import { installWindowLink } from './window-link.js';
import { isResizeObserverNotice } from '../app/text.js';

S.embedded = embedded;

window.addEventListener('error', (e) => {
  if (!isResizeObserverNotice(e.message)) log(`чат: ${e.message} :${e.lineno}`);
});
window.addEventListener('unhandledrejection', (e) => {
  const r = e.reason;
  log(`чат (обещание): ${r?.stack || r?.message || r}`);
});

// A page shown inside an answer or a card must never feed the chat view, nor may a page that
// framed the chat in place of the application's window.
window.addEventListener('message', (e) => {
  if (refused || e.source !== window.parent || window.parent === window) e.stopImmediatePropagation();
}, true);

if (refused) document.body.replaceChildren();

window.addEventListener('message', (e) => {
  const m = e.data;
  if (!m || m.type !== 'restore') return;
  setTimeout(() => {
    const feed = document.getElementById('log');
    const count = Array.isArray(m.entries) ? m.entries.length : 0;
    log(`чат: беседа «${String(m.title ?? '').slice(0, 30)}» — записей ${count}, в ленте ` +
      `${feed ? feed.children.length : 'нет ленты'}, высота ${feed ? feed.scrollHeight : 0}`);
  }, 400);
});

installMenuLink();
installWindowLink();
