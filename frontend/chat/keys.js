// Escape anywhere in the page, after the handlers that take it first (the window's menu, the
// slash list, a card's refusal field): close menus, refuse the newest waiting card, stop the
// agent, or on a double press bring the last sent text back.
import { S } from './state.js';
import { isEditable } from './dom.js';
import { feed } from './feed.js';
import { anyMenuOpen, closeMenus } from './dropdowns.js';
import { slashShown } from './slash-menu.js';
import { stopTurn } from './status-line.js';
import { field, readValue, putText } from './composer-field.js';

let lastEscape = 0;

function onEscape(e) {
  if (e.key !== 'Escape' || e.isComposing) return;
  const focus = document.activeElement;
  if (focus !== field() && isEditable(focus)) return;
  if (anyMenuOpen()) {
    closeMenus();
    return;
  }
  const cards = feed().querySelectorAll('.card.waiting');
  if (cards.length) {
    // Each card knows how to refuse itself.
    cards[cards.length - 1].dispatchEvent(new CustomEvent('refuse'));
    return;
  }
  if (slashShown() || S.agreementWaits) return;
  const now = Date.now();
  const double = now - lastEscape < 600;
  lastEscape = now;
  if (S.busy && !S.interrupted) {
    stopTurn();
  } else if (double && readValue() === '' && S.lastSent) {
    putText(S.lastSent);
    lastEscape = 0;
  }
}

export function installKeys() {
  window.addEventListener('keydown', onEscape);
}
