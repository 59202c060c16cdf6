// The "Думаю" indicator at the end of the feed while the agent works and nothing else moves.
import { S } from './state.js';
import { drawing } from './dom.js';
import { h } from '../common/markup.js';
import { MARK } from './icons.js';
import { feed, clearStart } from './feed.js';

let el = null;

export const waitingMark = (word) =>
  h('span', { class: 'think-mark' }, h('span', { class: 'mark-box' }, drawing(MARK)), h('span', { class: 'shine' }, word));

export function showWaiting() {
  if (!S.busy || S.agreementWaits || S.thinking) return;
  if (S.stream && !S.stream.el.hidden) return;
  if (feed().querySelector('.card.waiting')) return;
  clearStart();
  el ||= h('div', { class: 'waiting', role: 'status' }, waitingMark('Думаю'));
  feed().appendChild(el);
}

export function hideWaiting() {
  el?.remove();
}
