// Where a host message goes, decided without touching the page: the result names the new
// conversation on screen and the effects to carry out, in order. No DOM: node --test loads it.
import { isWindowType } from './window-types.js';

const FILE_WRITERS = new Set(['write_file', 'edit_file']);

const text = (v) => (typeof v === 'string' ? v : '');

// m: the host message; viewSid: the conversation on screen; hasThread(): whether the chat feed
// already shows content (read only when it matters); restore: the ZezodoRestore helpers.
export function routeHost(m, viewSid, hasThread, restore = globalThis.ZezodoRestore) {
  const result = (sid, ...effects) => ({ viewSid: sid, effects });
  if (m === null || typeof m !== 'object' || Array.isArray(m) || typeof m.type !== 'string') {
    return result(viewSid);
  }
  if (isWindowType(m.type)) {
    return result(m.type === 'shell.view' ? text(m.sid) : viewSid, ['shell', m]);
  }
  if (m.type === 'hostExit') return result(viewSid, ['hostExit']);
  if (m.type === 'restore') {
    const sid = text(m.sid);
    const live = sid !== '' && sid === viewSid && restore.shouldKeepLive(viewSid, sid, hasThread());
    if (!live) return result(sid, ['chat', { ...m, entries: restore.asEntries(m.entries) }]);
    const effects = [];
    if (typeof m.busy === 'boolean') effects.push(['chat', { type: 'busy', on: m.busy, sid: m.sid }]);
    effects.push(['scrollChat']);
    return result(sid, ...effects);
  }
  let sid = viewSid;
  if (m.type === 'reset') {
    sid = text(m.sid);  // the new conversation, when the host names it
  } else if (m.sid !== undefined && m.sid !== null && m.sid !== '' && m.sid !== viewSid) {
    return result(viewSid);
  }
  const effects = [];
  if (m.type === 'usage') effects.push(['usage', m]);
  if (m.type === 'stepDone' && FILE_WRITERS.has(m.tool) && m.args && text(m.args.path) !== '') {
    effects.push(['fileWritten', m.args.path]);
  }
  effects.push(['chat', m]);
  return result(sid, ...effects);
}
