// Page-wide state shared by the chat view's modules. Each field is written by the module named
// beside it; everything else only reads.
import { createBus } from '../common/bus.js';
import { log } from './host-link.js';

export const S = {
  embedded: false, // boot: running inside the application
  menuOpen: false, // boot: the window's menu over the chat is open
  busy: false, // conversation view
  empty: true, // start screen / feed
  interrupted: false, // status line, composer
  sid: '', // tabs, dispatch (reset, restore): the conversation on screen
  lastSent: '', // composer
  kind: null, // start screen: chosen kind id
  kindOpts: null,
  pendingKind: null, // composer, image card: kind for the next new conversation
  pendingText: null,
  settings: {
    textSize: 'default', submitWithCmdEnter: false, codeWrap: false, usageSummary: 'auto', defaultPower: 'auto',
    newMessages: 'steer', agreePlan: 'ask', teamwork: true, showReasoning: false,
  },
  blocks: [], // markdown: code-block registry
  stream: null, // live answer: { el, raw, base, chunks, html, nodes, ends }
  group: null, // steps: current step group
  steps: [], // steps: open steps of the turn
  thinking: null, // thinking block: { el, body, start }
  changed: new Map(), // feed: files changed in the turn, path -> { added, removed }
  task: '', // feed: the remembered task
  agreementWaits: false, // plan card (later): an agreement card waits for the user
  planStage: '', // plan card (later): stage text that takes precedence in the status line
  turnTokens: 0, // status line
};

// Handlers of message types that other modules own, registered at start-up: a type may have
// several, and one that throws is logged without keeping the others from running.
export const handlers = createBus((type, error) => log(`чат: ${type}: ${error?.stack || error?.message || error}`));
export const { on } = handlers;
