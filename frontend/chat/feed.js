// Operations on the feed that every other part of the chat view uses.
import { S } from './state.js';
import { $ } from './dom.js';
import { redrawHint } from './hint.js';

// A stored conversation is built off the page and inserted in one move.
let building = null;
export const feed = () => building || $('log');

// What fn appends to the feed goes into a fragment instead, which is returned.
export function buildFragment(fn) {
  const outer = building;
  building = document.createDocumentFragment();
  try {
    fn();
    return building;
  } finally {
    building = outer;
  }
}

export function buildOffPage(fn) {
  $('log').append(buildFragment(fn));
}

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
