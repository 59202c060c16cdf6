// The list of slash commands above the composer.
import { S } from './state.js';
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { slashQuery, matchCommands } from './slash-rules.js';
import { kindById } from './kinds.js';
import { readValue, field, refit, updateSend } from './composer-field.js';
import { chooseKind } from './start-screen.js';
import { setWorkMode, setPermission } from './controls.js';

let matches = [];
let selected = 0;
let offered = null;

export const slashShown = () => !$('slash').hidden;

export function setOfferedKinds(ids) {
  offered = Array.isArray(ids) ? ids : null;
}

export function hideSlash() {
  $('slash').hidden = true;
  matches = [];
}

function draw() {
  const list = $('slash');
  list.replaceChildren(h('div', { class: 'sl-head' }, 'Команды'), ...matches.map((c, i) => {
    const row = h('div', { class: `sl-row${i === selected ? ' on' : ''}` },
      h('span', { class: 'dot' }), h('b', {}, `/${c.word}`), h('span', { class: 'sl-about' }, c.about),
      c.kind && !S.empty ? h('span', { class: 'sl-key' }, 'новая беседа') : null);
    if (c.kind) row.querySelector('.dot').style.background = kindById(c.kind).colour;
    // A press on a row runs it without taking the focus from the field.
    row.addEventListener('mousedown', (e) => {
      e.preventDefault();
      run(c);
    });
    return row;
  }));
  list.hidden = false;
  list.querySelector('.on')?.scrollIntoView({ block: 'nearest' });
}

export function updateSlash() {
  const query = slashQuery(readValue());
  matches = query === null ? [] : matchCommands(query, { kind: S.kind, offered });
  selected = 0;
  if (matches.length) draw();
  else hideSlash();
}

function run(command) {
  field().replaceChildren();
  refit();
  updateSend();
  hideSlash();
  if (command.kind) {
    if (S.empty) chooseKind(command.kind);
    else {
      S.pendingKind = command.kind;
      send('newTab');
    }
  } else if (command.mode) {
    setWorkMode(command.mode === 'plan' ? 'agent' : command.mode);
    if (command.mode === 'plan' || command.mode === 'ask') setPermission('plan');
  } else {
    send(command.send);
  }
  field().focus();
}

// Keys while the list is shown; true when the key was taken.
export function slashKeys(e) {
  if (!slashShown()) return false;
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    selected = (selected + (e.key === 'ArrowDown' ? 1 : matches.length - 1)) % matches.length;
    draw();
  } else if (e.key === 'Enter' || e.key === 'Tab') {
    run(matches[selected]);
  } else if (e.key === 'Escape') {
    hideSlash();
  } else {
    return false;
  }
  e.preventDefault();
  e.stopPropagation();
  return true;
}
