// Shortcut labels for the platform the page runs on.
import { isMacPlatform, keyLabel as labelFor, modLabel, relabel } from './shortcut-table.js';

export const IS_MAC = isMacPlatform(typeof navigator !== 'undefined' ? navigator.platform : '');
export const MOD = modLabel(IS_MAC);
export const keyLabel = (k) => labelFor(k, IS_MAC);

// The markup is written for the Mac: elsewhere, once at start, tooltips and key caps are
// rewritten ("Боковая панель (⌘B)" → "Боковая панель (Ctrl+B)").
export function applyPlatformLabels(root = document) {
  if (IS_MAC) return;
  for (const el of root.querySelectorAll('[title*="⌘"]')) el.title = relabel(el.title);
  for (const el of root.querySelectorAll('kbd, .kbd')) {
    if (el.textContent.includes('⌘')) el.textContent = relabel(el.textContent);
  }
}
