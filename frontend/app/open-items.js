// The open-in items for a path: a terminal here, installed editors and terminals, the file
// manager, copying the path. The terminal pane defines "open_terminal_at" when it exists.
import { hasAction, runAction } from './actions.js';
import { copyText } from './clipboard.js';
import { toHost } from './host-link.js';
import { buildOpenItems } from './menu-items.js';
import { installedApps } from './project.js';

export function openItems(path, isFolder) {
  return buildOpenItems(path, isFolder, {
    apps: installedApps(),
    send: toHost,
    copy: copyText,
    terminalHere: hasAction('open_terminal_at') ? (folder) => runAction('open_terminal_at', folder) : undefined,
  });
}
