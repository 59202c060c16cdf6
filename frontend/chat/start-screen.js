// The start screen of an empty conversation. The greeting stands here; the kind tiles, lessons
// and the web inbox are drawn into `.start-body` by the new-conversation screen.
import { S } from './state.js';
import { h, drawing } from './dom.js';
import { MARK } from './icons.js';
import { send } from './host-link.js';
import { replaceFeed } from './feed.js';
import { defaultOptions, kindById } from './kinds.js';
import { drawControls } from './controls.js';
import { redrawHint } from './hint.js';
import { field } from './composer-field.js';

export function showStart() {
  replaceFeed(h('div', { class: 'start' },
    h('div', { class: 'greet' }, h('span', { class: 'mark-box' }, drawing(MARK)), h('span', {}, 'Что создаём сегодня?')),
    h('div', { class: 'start-body' })));
  S.empty = true;
  drawControls();
  redrawHint();
  if (S.embedded) send('webInbox.refresh');
}

// Chooses the kind of work of the conversation (or none), with its options at their defaults.
export function chooseKind(id) {
  S.kind = kindById(id) ? id : null;
  S.kindOpts = S.kind ? defaultOptions(S.kind) : null;
  drawControls();
  redrawHint();
  field().focus();
}
