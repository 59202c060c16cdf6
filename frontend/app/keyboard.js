// The window's shortcuts: only with ⌘ or Ctrl held; the same action may also arrive from the
// application menu, and actOn lets it run once.
import { actOn, hasAction } from './actions.js';
import { shortcutAction } from './shortcut-table.js';

export function wireKeyboard() {
  window.addEventListener('keydown', (e) => {
    const action = shortcutAction(e);
    if (!action || !hasAction(action)) return;
    e.preventDefault();
    actOn(action);
  });
}
