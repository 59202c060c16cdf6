// Pieces of the dialogs' markup: every text goes in as text, never as markup.
import { h } from '../common/markup.js';

export function button(text, className, onClick, props = {}) {
  const b = h('button', { type: 'button', class: className, ...props }, text);
  if (onClick) b.addEventListener('click', onClick);
  return b;
}

// A dialog's head: its title and the close button "×" (tooltip "Закрыть (Esc)").
export function dialogHead(title, onClose, titleId) {
  return h('div', { class: 'dlg-head' },
    h('h2', { class: 'dlg-title', id: titleId }, title),
    button('×', 'toast-x', onClose, { title: 'Закрыть (Esc)', 'aria-label': 'Закрыть' }));
}

// A note line: shown only with text, in the soft accent colour when good, else in red.
export function setNote(node, text, ok) {
  node.textContent = text || '';
  node.hidden = !text;
  node.classList.toggle('ok', Boolean(ok));
  node.classList.toggle('bad', !ok);
}
