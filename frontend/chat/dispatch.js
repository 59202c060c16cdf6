// Every accepted message goes through here, in one fixed order: the conversation filter, messages
// outside the turn, the waiting indicator, turn state, the owning handler, and otherwise the feed.
import { S, handlers } from './state.js';
import { activeAfter, route, endsTurn, CLEARS_WAITING, AFTER_STREAM, STOPPED_TEXT } from './dispatch-rules.js';
import { hideWaiting, showWaiting } from './waiting.js';
import { closeThinking } from './thinking.js';
import { removeStream } from './stream.js';
import { closeOpenSteps } from './steps.js';
import { statusOff } from './status-line.js';
import { redrawHint } from './hint.js';
import { addMessage } from './messages.js';
import { takePending } from './pending.js';
import { endPlan } from './plan-card.js';

export function dispatch(msg) {
  S.sid = activeAfter(msg, S.sid);
  const where = route(msg, S.sid);
  if (where === 'drop') return;
  if (where === 'outside') {
    handlers.emit(msg.type, msg);
    return;
  }
  if (CLEARS_WAITING.has(msg.type)) hideWaiting();
  if (msg.type === 'reset' || msg.type === 'restore') {
    S.interrupted = false;
    if (msg.type === 'reset') S.lastSent = '';
    if (typeof msg.busy === 'boolean') {
      S.busy = msg.busy;
      redrawHint();
      if (S.busy) showWaiting();
      else hideWaiting();
    }
  }
  if (where === 'own') {
    handlers.emit(msg.type, msg);
    return;
  }
  closeThinking();
  removeStream();
  if (AFTER_STREAM.has(msg.type)) {
    handlers.emit(msg.type, msg);
    return;
  }
  if (endsTurn(msg)) {
    closeOpenSteps('не завершено');
    statusOff();
    if (S.planLive) endPlan(msg.type === 'final');
  }
  const stopped = msg.text === STOPPED_TEXT;
  if (msg.type === 'denied' && stopped) statusOff();
  if ((msg.type === 'final' || msg.type === 'denied') && stopped) {
    S.interrupted = true;
    redrawHint();
  }
  const fields = msg.type === 'user' ? { auto: msg.auto, attach: msg.attach, files: msg.files }
    : msg.type === 'error' ? { retry: msg.retry === true } : {};
  if (msg.type === 'user') takePending(msg.taken);
  addMessage(msg.type, msg.text, msg.ts, fields);
}

export function installDispatcher() {
  window.addEventListener('message', (e) => dispatch(e.data));
}
