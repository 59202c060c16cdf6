// The link with the chat frame: messages down to it (queued until it can take them) and the
// `__zezodo` envelopes up from it. Only the chat frame's own window, on this page's origin, is
// listened to: the preview frame runs project code or a foreign site.
import { createChatQueue } from './chat-queue.js';
import { emit } from './hub.js';
import { onChatMessage } from './chat-messages.js';

const frame = () => document.getElementById('chat');

function post(msg) {
  try {
    // "/" keeps the message on this page's origin even if the frame was navigated away.
    frame().contentWindow.postMessage(msg, '/');
  } catch (error) {
    console.error('чат недоступен:', error);
  }
}

const queue = createChatQueue(post);

export const toChat = (msg) => queue.send(msg);
export const markChatReady = () => queue.markReady();
export const chatReady = () => queue.ready;

// The cursor goes to the chat's message field, ready for the next task.
export function focusComposer() {
  const chat = frame();
  if (!chat) return;
  chat.focus();
  toChat({ __zezodo: 'focusComposer' });
}

// Whether the feed already shows a conversation rather than nothing or the start tiles, as the
// chat last told.
let thread = false;
export const chatHasThread = () => thread;

// The feed may still be growing: the chat keeps following it to the end.
export const scrollChatToEnd = () => toChat({ __zezodo: 'scrollEnd' });

function onEnvelope(e) {
  const chat = frame();
  if (!chat || e.source !== chat.contentWindow || e.origin !== location.origin) return;
  const data = e.data;
  if (data === null || typeof data !== 'object') return;
  switch (data.__zezodo) {
    case 'toHost': {
      markChatReady();
      const msg = data.msg;
      if (msg !== null && typeof msg === 'object' && !Array.isArray(msg) && typeof msg.type === 'string') {
        onChatMessage(msg);
      }
      break;
    }
    case 'menu':
      emit('chat-menu', data);
      break;
    case 'menuClose':
      emit('chat-menu-close', data.why);
      break;
    case 'thread':
      thread = data.on === true;
      break;
    default:
      break;
  }
}

// The chat is loaded only once the window listens: what it says at start (ready, usage) would
// otherwise be lost.
export function installChatLink() {
  window.addEventListener('message', onEnvelope);
  const chat = frame();
  chat.addEventListener('load', markChatReady);
  chat.src = chat.dataset.src;
}
