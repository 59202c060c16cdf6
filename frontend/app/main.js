// The window script: the last script of the page. It wires the page, applies its layout and then
// takes over the host's and the terminals' events from boot.js, which announced the window while
// the page was still being read; nothing the host answered meanwhile is lost.
import { actOn, runAction } from './actions.js';
import { installChatLink } from './chat-link.js';
import { suppressEngineMenu } from './context-menu.js';
import { installErrorReporting } from './errors.js';
import { logToHost } from './host-link.js';
import { routeHostEvent } from './host-router.js';
import { emit } from './hub.js';
import { drawMarkupIcons } from './icons.js';
import { wireKeyboard } from './keyboard.js';
import { applyLayout, wireLayoutControls } from './layout.js';
import { listenNative } from './native.js';
import { wireNotice } from './notice.js';
import { wireResizer } from './resizer.js';
import { SUPPORT_EMAIL } from './settings.js';
import { applyPlatformLabels } from './shortcut-labels.js';
import { reasonText } from './text.js';
import './account-dialog.js';
import './chat-menu.js';
import './delete-dialog.js';
import './info-dialog.js';
import './menu-actions.js';
import './pane-icons.js';
import './preview.js';
import './quit-dialog.js';
import './rating.js';
import './review.js';
import './preview-media.js';
import './agent-view.js';
import './secret-dialog.js';
import './sign-in.js';
import './support-dialog.js';
import './token-dialog.js';
import './publish-button.js';
import './publish-dialog.js';
import './code.js';
import './sidebar.js';
import './terminal.js';
import './server-log.js';
import './keys-view.js';
import './vcs-panel.js';

installErrorReporting();
installChatLink();

for (const [event, handle] of [
  ['menu', (id) => actOn(id)],
  ['closeGuard', (text) => emit('closeGuard', text)],
  ['fs-change', (payload) => emit('fs-change', payload)],
]) {
  listenNative(event, handle).catch((error) => logToHost(`подписка на ${event}: ${reasonText(error)}`));
}

drawMarkupIcons();
document.getElementById('betaTag').title =
  `Zorevo RI 2 — бета-версия: возможности дорабатываются. О сбоях — ${SUPPORT_EMAIL}`;
document.getElementById('newChatTop').addEventListener('click', () => runAction('new_chat'));
wireLayoutControls();
wireResizer();
wireKeyboard();
wireNotice();
suppressEngineMenu();
window.addEventListener('resize', () => emit('window-resized'));

applyPlatformLabels();
applyLayout();
// boot.js has announced the window and held what the host and the terminals sent meanwhile: it
// is handled now, on the wired page with its layout applied.
globalThis.ZezodoBoot.take('host', routeHostEvent);
globalThis.ZezodoBoot.take('pty', (payload) => emit('pty', payload));
requestAnimationFrame(() => {
  requestAnimationFrame(() => document.getElementById('app').classList.remove('still'));
});
