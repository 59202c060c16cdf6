// What every card that waits for the user shares: its element, found by id among the waiting
// ones, the one answer it may give, and settling down to its verdict line.
import { h } from '../common/markup.js';
import { feed, append } from './feed.js';
import { send } from './host-link.js';
import { field } from './composer-field.js';

export const cardId = (id) => (id === undefined || id === null ? '' : String(id));

// Drawing a card whose id already waits does nothing: the host shows a waiting card again when
// the user comes back to its conversation.
export const findWaiting = (id) =>
  [...feed().querySelectorAll('.card.waiting')].find((el) => el.dataset.card === cardId(id)) || null;

export function newCard(kind, id) {
  return h('div', { class: `card ${kind} waiting`, 'data-card': cardId(id), tabindex: '-1' });
}

export const verdictLine = () => h('div', { class: 'verdict', role: 'status' });

// One answer per card: every later action on a settled card is ignored.
export const isWaiting = (el) => el.classList.contains('waiting');

export function reply(el, choice, extra = {}) {
  send('cardReply', { id: el.dataset.card, choice, ...extra });
}

// Settles the card with its verdict line's new content; the focus, if it was inside, goes to the
// composer so that typing goes on there.
export function settle(el, ...verdict) {
  el.classList.remove('waiting');
  el.classList.add('settled');
  el.querySelector('.verdict')?.replaceChildren(...verdict.filter(Boolean));
  const focusInside = el.contains(document.activeElement);
  // Nothing is left to press or fill in.
  el.querySelectorAll('button, input').forEach((n) => n.remove());
  el.removeAttribute('tabindex');
  if (focusInside) field().focus({ preventScroll: true });
}

// The quiet verdict of a question or plan-ready card, of a card settled elsewhere, and of a
// restored card: "· " + text in the secondary colour.
export const quietVerdict = (text) => h('span', { class: 'v-quiet' }, `· ${text}`);

// A card that is no longer awaited (the turn stopped, or another answer was taken).
export function onCardDone(msg) {
  const el = findWaiting(msg.id);
  if (!el) return;
  const text = typeof msg.text === 'string' && msg.text ? msg.text : 'Ответ больше не нужен';
  settle(el, quietVerdict(text));
}

// Stored conversations keep no waiting cards; a card entry shows settled with what it was.
export function restoredCard(kind, title, text) {
  const el = newCard(kind, '');
  el.classList.replace('waiting', 'settled');
  el.removeAttribute('tabindex');
  const verdict = verdictLine();
  verdict.append(quietVerdict(typeof text === 'string' && text ? text : 'Ответ больше не нужен'));
  if (title) el.append(h('div', { class: 'card-q' }, title));
  el.append(verdict);
  append(el);
}
