// The list of the project's conversations, beside the feed on one sliding track.
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { ageGroup } from './fmt.js';

let items = [];
const str = (v) => (typeof v === 'string' ? v : '');

export const sessionsOpen = () => $('body').classList.contains('showList');

export function onSessions(msg) {
  items = (Array.isArray(msg.items) ? msg.items : []).filter((s) => s && typeof s === 'object');
  $('body').classList.add('showList');
  $('chats').classList.add('on');
  $('sSearch').value = '';
  $('sSearch').focus({ preventScroll: true });
  draw();
}

export function closeSessions() {
  $('body').classList.remove('showList');
  $('chats').classList.remove('on');
  $('body').scrollLeft = 0;
  $('track').scrollLeft = 0;
  $('log').scrollLeft = 0;
}

function row(item) {
  const title = str(item.title);
  const del = h('span', { class: 's-del', title: 'Удалить беседу', role: 'button' }, '✕');
  const el = h('div', { class: `s-row${item.current === true ? ' current' : ''}` }, h('span', { class: 's-ok' }, '✓'),
    h('span', { class: 's-title', title: `${title} · ${Number(item.messages) || 0} сообщений` }, title), del);
  el.addEventListener('click', (e) => {
    if (del.contains(e.target)) {
      send('deleteSession', { id: item.id });
      items = items.filter((i) => i !== item);
      draw();
      return;
    }
    send('openSession', { id: item.id });
    closeSessions();
  });
  return el;
}

function draw() {
  const query = $('sSearch').value.toLowerCase();
  const shown = items.filter((i) => str(i.title).toLowerCase().includes(query));
  const out = [];
  let group = null;
  const now = Date.now();
  for (const item of shown) {
    const g = ageGroup(item.updatedAt, now);
    if (g !== group) out.push(h('div', { class: 's-group' }, g));
    group = g;
    out.push(row(item));
  }
  if (!shown.length) out.push(h('div', { class: 's-empty' }, query ? 'Ничего не нашлось' : 'По этому проекту бесед пока нет'));
  $('sItems').replaceChildren(...out);
}

export function installSessions() {
  $('sSearch').addEventListener('input', draw);
  $('sClose').addEventListener('click', closeSessions);
}
