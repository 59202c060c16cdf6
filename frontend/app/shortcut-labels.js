// Labels for the platform the page runs on: every text that names a key or a system facility is
// shown through label(), in both pages.
import { isMacPlatform, keyLabel as keyLabelFor, modLabel, platformLabel } from './shortcut-table.js';

export const IS_MAC = isMacPlatform(typeof navigator !== 'undefined' ? navigator.platform : '');
export const MOD = modLabel(IS_MAC);
export const keyLabel = (k) => keyLabelFor(k, IS_MAC);
export const label = (text) => platformLabel(text, IS_MAC);

const ATTRIBUTES = ['title', 'placeholder', 'aria-label', 'data-hint'];

// The markup is written for the Mac: elsewhere, once at start, its tooltips, placeholders and key
// caps are rewritten ("Боковая панель (⌘B)" → "Боковая панель (Ctrl+B)").
export function applyPlatformLabels(root = document) {
  if (IS_MAC) return;
  for (const name of ATTRIBUTES) {
    for (const el of root.querySelectorAll(`[${name}]`)) {
      const text = el.getAttribute(name);
      const here = label(text);
      if (here !== text) el.setAttribute(name, here);
    }
  }
  for (const el of root.querySelectorAll('kbd, .kbd')) {
    const here = label(el.textContent);
    if (here !== el.textContent) el.textContent = here;
  }
}
