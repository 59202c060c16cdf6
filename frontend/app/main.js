// The window script: the last script of the page. It wires the page and takes over the host's
// and the terminals' events from boot.js, which told the host the window is ready while the page
// was still being read; nothing the host answered meanwhile is lost.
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
import { facilityNames, listenNative, nativeBridge } from './native.js';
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

// The host has been told the window is ready by boot.js, which held what came meanwhile.
const boot = globalThis.ZezodoBoot;
boot.take('host', routeHostEvent);
boot.take('pty', (payload) => emit('pty', payload));
boot.subscribed.then((failure) => {
  if (failure) logToHost(`подписка на хост: ${failure}`);
  logToHost(`окно: возможности — ${facilityNames(nativeBridge()).join(', ')}`);
});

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
requestAnimationFrame(() => {
  requestAnimationFrame(() => document.getElementById('app').classList.remove('still'));
});
