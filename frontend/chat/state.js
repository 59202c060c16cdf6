// Page-wide state shared by the chat view's modules. Each field is written by the module named
// beside it; everything else only reads.
import { createBus } from '../common/bus.js';
import { log } from './host-link.js';
import { CodeRegistry, blocksOnPage } from './code-registry.js';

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
  blocks: new CodeRegistry(blocksOnPage), // markdown: code-block registry
  stream: null, // live answer: { el, body, text, base, fixed, fixedBlocks, tail, seal, ... }
  group: null, // steps: current step group
  steps: [], // steps: open steps of the turn
  thinking: null, // thinking block: { el, body, start }
  changed: new Map(), // feed: files changed in the turn, path -> { added, removed }
  task: '', // feed: the remembered task
  agreementWaits: false, // agreement card: an agreement card waits for the user
  agreement: null, // agreement card: the waiting one { el, planId, round, lock }
  planStage: '', // plan card: stage text that takes precedence in the status line
  plans: new Map(), // plan card: cards by plan id
  plan: null, // plan card: the current plan's card
  planLive: false, // plan card: the current plan runs
  groupLabel: '', // plan card: label of new step groups (the running subtask)
  agreedPlans: new Set(), // agreement card: plan ids agreed on this page, kept for the page's life
  parts: new Map(), // plan card: parallel parts by subtask id -> { group, step, label }
  turnTokens: 0, // status line
  figmaReady: false, // connectors: the Figma connector can read mock-ups
};

// Handlers of message types that other modules own, registered at start-up: a type may have
// several, and one that throws is logged without keeping the others from running.
export const handlers = createBus((type, error) => log(`чат: ${type}: ${error?.stack || error?.message || error}`));
export const { on } = handlers;
