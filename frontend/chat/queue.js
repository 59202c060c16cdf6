// Messages written while the agent works and waiting their turn. The host keeps the queue and
// sends the whole list after every change.
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';

let items = [];

function draw() {
  const box = $('queue');
  box.hidden = items.length === 0;
  box.replaceChildren(...items.map((item, i) => h('div', { class: 'q-row' },
    h('span', { class: 'q-n' }, String(i + 1)), h('span', { class: 'q-text', title: item.text }, item.text),
    h('button', { type: 'button', class: 'q-now', title: 'Передать агенту сейчас — как уточнение к текущей работе',
      onclick: () => send('queueNow', { id: item.id }) }, 'сейчас'),
    h('button', { type: 'button', class: 'q-drop', 'aria-label': 'Убрать из очереди', onclick: () => send('queueDrop', { id: item.id }) }, '×'))));
}

export function onQueue(msg) {
  items = (Array.isArray(msg.items) ? msg.items : [])
    .filter((it) => it && typeof it === 'object' && typeof it.text === 'string')
    .map((it) => ({ id: it.id, text: it.text }));
  draw();
}

export const queueHasItems = () => items.length > 0;

// The last queued message comes back for editing; the host drops it from its queue.
export function takeLastQueued() {
  const last = items.pop();
  send('queueDrop', { id: last.id });
  draw();
  return last.text;
}
