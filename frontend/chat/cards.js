// The cards that wait for the user and the task list: their message handlers, the restored form
// of card entries, and the keys of question cards.
import { on } from './state.js';
import { onApproval } from './approval-card.js';
import { onAsk, onAskKey } from './ask-card.js';
import { onPlanReady } from './plan-ready-card.js';
import { onCardDone, restoredCard } from './card-base.js';
import { onTodos, clearTodos } from './task-list.js';
import { approvalKind } from './card-rules.js';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A card in a stored conversation never waits again: the host sends it anew while it still
// waits. What was answered shows as a settled card.
const RESTORED = {
  approval: (meta, entry) => restoredCard('approval', approvalKind(meta).title, entry.text),
  ask: (meta, entry) => restoredCard('ask', '', entry.text),
  planReady: (meta, entry) => restoredCard('plan-ready', 'План готов. Выполнять?', entry.text),
};

export function installCards() {
  on('approval', onApproval);
  on('ask', onAsk);
  on('planReady', onPlanReady);
  on('cardDone', onCardDone);
  on('todos', onTodos);
  for (const [kind, fn] of Object.entries(RESTORED)) on(`restore:${kind}`, (meta, entry) => fn(isObject(meta) ? meta : {}, entry));
  // The task list belongs to the conversation on screen: another one starts without it.
  on('reset', clearTodos);
  on('restore', clearTodos);
  window.addEventListener('keydown', onAskKey);
}
