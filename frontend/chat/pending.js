// Messages the user sent while the agent works, shown at once as the user's messages marked as
// waiting, until the running task takes them (the host then sends each as `user` with `taken`,
// and it joins the feed where the agent read it) or a stop moves them to the queue. The host
// sends the whole list after every change.
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { renderUser } from './user-msg.js';

let items = [];

function draw() {
  const box = $('pending');
  box.hidden = items.length === 0;
  box.replaceChildren(...items.map((item) => {
    const el = h('div', { class: 'msg k-user pending', 'data-id': item.id });
    renderUser(el, item.text, {});
    el.append(h('div', { class: 'pending-note' }, 'Ждёт — агент прочтёт после текущего шага'));
    return el;
  }));
}

export function onPending(msg) {
  items = (Array.isArray(msg.items) ? msg.items : [])
    .filter((it) => it && typeof it === 'object' && typeof it.id === 'string' && typeof it.text === 'string')
    .map((it) => ({ id: it.id, text: it.text }));
  draw();
}

// The running task took these messages: they leave the waiting list for the feed.
export function takePending(ids) {
  if (!Array.isArray(ids) || !ids.length) return;
  const before = items.length;
  items = items.filter((it) => !ids.includes(it.id));
  if (items.length !== before) draw();
}
