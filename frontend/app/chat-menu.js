// The chat's right-click menu. The chat reports what lay under the pointer; the window draws the
// menu over the frame and tells the chat while it is open, so that Esc there only closes it.
import { copyText } from './clipboard.js';
import { toChat } from './chat-link.js';
import { on } from './hub.js';
import { toHost } from './host-link.js';
import { applyLayout, layout } from './layout.js';
import { buildChatMenu } from './menu-items.js';
import { openItems } from './open-items.js';
import { closeMenu, popMenu } from './popup-menu.js';
import { currentProject } from './project.js';
import { keyLabel } from './shortcut-labels.js';

let chatMenuOpen = false;

const text = (v, max) => (typeof v === 'string' ? v.slice(0, max) : '');
const coord = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function openInEditor(path) {
  layout.pane = true;
  layout.view = 'code';
  applyLayout();
  toHost({ type: 'shell.readFile', path });
}

export function chatContextMenu(data) {
  const items = buildChatMenu(
    { path: text(data.path, 4096), selection: text(data.selection, 20000), code: text(data.code, 50000) },
    {
      project: currentProject(), openItems, openInEditor, send: toHost, copy: copyText,
      copyLabel: keyLabel('M+C'),
    },
  );
  if (!items.length) return;
  const box = document.getElementById('chat').getBoundingClientRect();
  popMenu(box.left + coord(data.x), box.top + coord(data.y), items);
  chatMenuOpen = true;
  toChat({ __zezodo: 'menuState', open: true });
}

on('chat-menu', chatContextMenu);

on('menu-closed', () => {
  if (!chatMenuOpen) return;
  chatMenuOpen = false;
  toChat({ __zezodo: 'menuState', open: false });
});

// Clicking the menu itself takes focus from the chat, which reports "blur"; only a focus that
// left the whole window closes the menu.
on('chat-menu-close', (why) => {
  if (why === 'blur') {
    setTimeout(() => {
      if (!document.hasFocus()) closeMenu();
    }, 0);
  } else {
    closeMenu();
  }
});
