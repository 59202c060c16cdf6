// One place where the window's modules meet without importing each other: native events
// ("pty", "fs-change", "closeGuard") and the window's own notices ("usage", "file-written",
// "view-shown", "pane-closed", "pane-resized", "window-resized", "menu-closed").
import { createBus } from '../common/bus.js';
import { logToHost } from './host-link.js';
import { reasonText } from './text.js';

export const { on, emit } = createBus((name, error) => logToHost(`окно: ${name}: ${reasonText(error, true)}`));
