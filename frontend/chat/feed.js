// Operations on the feed that every other part of the chat view uses.
import { S } from './state.js';
import { $ } from './dom.js';
import { redrawHint } from './hint.js';

export const feed = () => $('log');

// Ends the current step group: the next step starts a new one.
export function closeGroup() {
  if (!S.group) return;
  S.group.el.classList.remove('open');
  S.group = null;
}

export function append(el) {
  closeGroup();
  feed().appendChild(el);
  return el;
}

export function clearStart() {
  if (!S.empty) return;
  feed().replaceChildren();
  S.empty = false;
  redrawHint();
}

// Replaces the feed with the given content (the start screen) or nothing.
export function replaceFeed(...nodes) {
  feed().replaceChildren(...nodes);
}
