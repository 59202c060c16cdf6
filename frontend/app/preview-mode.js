// The preview's mode tabs ("Сайт", "Презентации", "Картинки", "Агент"). This only marks the
// mode and shows the boxes that belong to it; what each mode loads is up to its owner.
import { byId, preview } from './preview-state.js';

export const pvMode = () => preview.mode;

function showIf(id, on) {
  const el = byId(id);
  if (el) el.hidden = !on;
}

export function markMode(mode) {
  preview.mode = mode;
  for (const tab of document.querySelectorAll('#pvTabs [data-mode]')) {
    const on = tab.dataset.mode === mode;
    tab.classList.toggle('on', on);
    tab.setAttribute('aria-selected', String(on));
  }
  const chooser = byId('deckSel');
  if (chooser) chooser.hidden = !(mode === 'deck' && chooser.options.length > 1);
  if (mode !== 'images') {
    showIf('gallery', false);
    showIf('lightbox', false);
  }
  if (mode !== 'agent') showIf('agentView', false);
}
