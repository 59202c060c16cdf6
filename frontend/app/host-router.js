// Every host event passes here: window messages to their handlers, the chat's to the chat frame
// while their conversation is the one on screen.
import { chatHasThread, scrollChatToEnd, toChat } from './chat-link.js';
import { onHostExit } from './host-exit.js';
import { emit } from './hub.js';
import { routeHost } from './routing.js';
import { onShell } from './shell-messages.js';

let viewSid = '';

export const currentViewSid = () => viewSid;

const effects = {
  shell: onShell,
  hostExit: onHostExit,
  chat: toChat,
  scrollChat: scrollChatToEnd,
  usage: (m) => emit('usage', m),
  fileWritten: (path) => emit('file-written', path),
};

export function routeHostEvent(m) {
  const decision = routeHost(m, viewSid, chatHasThread);
  viewSid = decision.viewSid;
  for (const [kind, value] of decision.effects) effects[kind](value);
}
