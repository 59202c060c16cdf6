// A conversation on screen: a new one (`reset`), a stored one (`restore`), and the turn state.
import { S, handlers } from './state.js';
import { replaceFeed, closeGroup, buildOffPage } from './feed.js';
import { removeStream } from './stream.js';
import { startStep, completeStep, closeOpenSteps, forgetSteps } from './steps.js';
import { currentGroup } from './groups.js';
import { addMessage } from './messages.js';
import { imageCard } from './feed-cards.js';
import { setStage, statusOff } from './status-line.js';
import { showWaiting, hideWaiting } from './waiting.js';
import { scrollBottom, resetScroll, holdScroll } from './scroll.js';
import { showStart, chooseKind } from './start-screen.js';
import { drawControls } from './controls.js';
import { redrawHint } from './hint.js';
import { putText } from './composer-field.js';
import { closeSessions } from './sessions-list.js';
import { setTitle } from './tabs.js';
import { kindById } from './kinds.js';
import { hideContext } from './context-ring.js';
import { onQueue } from './queue.js';
import { onPending } from './pending.js';
import { toolOfEntry, resultOk } from './restore-rules.js';
import { forgetPlans, restorePlan, endPlan } from './plan-card.js';
import { forgetAgreement } from './agreement-card.js';
import { closeOpenForms } from './plan-questions.js';

function forgetTurn() {
  removeStream();
  S.thinking = null;
  forgetSteps();
  S.group = null;
  statusOff();
  forgetPlans();
  forgetAgreement();
}

export function onReset(msg) {
  forgetTurn();
  hideContext();
  S.turnTokens = 0;
  setTitle('');
  if (msg.keepKind !== true) {
    S.kind = null;
    S.kindOpts = null;
  }
  if (S.pendingKind) {
    chooseKind(S.pendingKind);
    S.pendingKind = null;
  }
  showStart();
  onQueue({});
  onPending({});
  if (S.pendingText !== null) {
    putText(S.pendingText);
    S.pendingText = null;
  }
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// Cards of later conversation kinds (plans, subtasks, questions, access, budget) rebuild
// themselves from `meta` through a handler registered as "restore:" + kind.
function restoreEntry(entry, pending) {
  const text = typeof entry.text === 'string' ? entry.text : '';
  const meta = isObject(entry.meta) ? entry.meta : {};
  const card = `restore:${entry.kind}`;
  if (entry.kind === 'user') closeOpenForms();
  if (handlers.has(card)) {
    handlers.emit(card, meta, entry);
    return pending;
  }
  if (entry.kind === 'tool') {
    if (pending) completeStep(pending, { ok: true });
    const { tool, args } = toolOfEntry(entry);
    return startStep(tool, args, currentGroup());
  }
  if (entry.kind === 'result' && pending) {
    completeStep(pending, { ok: resultOk(entry), text, stats: meta.stats, diff: meta.diff });
    return null;
  }
  if (entry.kind === 'image') {
    imageCard({ url: meta.url, path: text, prompt: meta.prompt, aspect: meta.aspect });
    return pending;
  }
  const kind = typeof entry.kind === 'string' && entry.kind ? entry.kind : 'note';
  const fields = kind === 'user' ? { auto: meta.auto, attach: meta.attach, files: meta.files }
    : kind === 'error' ? { retry: meta.retry === true } : {};
  addMessage(kind, text, entry.ts, fields);
  return pending;
}

export function onRestore(msg) {
  removeStream();
  setTitle(msg.title);
  S.kind = kindById(msg.kind) ? msg.kind : null;
  S.kindOpts = S.kind && isObject(msg.kindOpts) ? msg.kindOpts : null;
  drawControls();
  closeSessions();

  replaceFeed();
  S.empty = false;
  hideContext();
  forgetTurn();
  resetScroll();

  const entries = Array.isArray(msg.entries) ? msg.entries.filter(isObject) : [];
  let pending = null;
  holdScroll(true);
  try {
    buildOffPage(() => {
      for (const entry of entries) pending = restoreEntry(entry, pending);
    });
  } finally {
    holdScroll(false);
  }
  const busy = msg.busy === true;
  if (pending && busy) S.steps.push(pending);
  else if (pending) completeStep(pending, { ok: false, text: 'не завершено — ход прервался' });
  S.changed.clear();
  restorePlan(msg);
  if (!(pending && busy)) closeGroup();
  if (busy) {
    setStage('Работаю…');
    showWaiting();
  }
  if (!entries.length) showStart();
  // What waits for this conversation's agent, not for the one shown before.
  onQueue({ items: msg.queue });
  onPending({ items: msg.pending });
  redrawHint();
  scrollBottom(true);
}

export function onBusy(msg) {
  if (typeof msg.on !== 'boolean') return;
  const became = msg.on && !S.busy;
  S.busy = msg.on;
  if (msg.on) {
    if (became) {
      S.interrupted = false;
      S.changed.clear();
    }
    redrawHint();
    showWaiting();
    return;
  }
  redrawHint();
  hideWaiting();
  closeOpenSteps('не завершено — ход закончился');
  statusOff();
  if (S.planLive) endPlan();
}
