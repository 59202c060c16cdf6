// A conversation on screen: a new one (`reset`), a stored one (`restore`), and the turn state.
import { S } from './state.js';
import { replaceFeed, closeGroup, buildOffPage } from './feed.js';
import { removeStream } from './stream.js';
import { completeStep, closeOpenSteps, forgetSteps } from './steps.js';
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
import { restoreCuts } from './restore-rules.js';
import { drawEntries } from './stored-entries.js';
import { keepOlder, forgetOlder } from './older-entries.js';
import { forgetPlans, restorePlan, endPlan } from './plan-card.js';
import { forgetAgreement } from './agreement-card.js';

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
  forgetOlder();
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

// A stored conversation shows its newest turns at once and at least this many entries; the
// older ones are drawn as the user scrolls back.
const FIRST_ENTRIES = 80;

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
  const cuts = restoreCuts(entries);
  const first = cuts.filter((at) => entries.length - at >= FIRST_ENTRIES).pop() ?? 0;
  const task = S.task;
  let pending = null;
  holdScroll(true);
  try {
    buildOffPage(() => {
      pending = drawEntries(entries, first, entries.length);
    });
  } finally {
    holdScroll(false);
  }
  keepOlder(entries, cuts.filter((at) => at < first), first, task);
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
