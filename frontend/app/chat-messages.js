// Messages of the chat view for the host. Two are the window's own business: choosing a folder
// (the host receives only the chosen path) and opening the publishing dialog.
import { runAction } from './actions.js';
import { logToHost, toHost } from './host-link.js';
import { pickFolder } from './pick-folder.js';

export function onChatMessage(msg) {
  switch (msg.type) {
    case 'shell.pickFolder':
      pickFolder();
      break;
    case 'publish':
      if (!runAction('publish')) logToHost('окно: публикация недоступна');
      break;
    default:
      toHost(msg);
  }
}
