// The status line above the feed: the current stage, the elapsed time, tokens and "Стоп".
import { S } from './state.js';
import { $ } from './dom.js';
import { elapsed, compactCount } from './fmt.js';
import { send } from './host-link.js';
import { redrawHint } from './hint.js';

let timer = 0;
let started = 0;

function tick() {
  let text = elapsed(Date.now() - started);
  if (S.turnTokens) text += ` · ↓${compactCount(S.turnTokens)}`;
  if (S.busy) text += ' · Esc — прервать';
  $('statusTime').textContent = text;
}

export function setStage(text, force = false) {
  const shown = S.planStage && !force ? S.planStage : String(text ?? '');
  // Stages repeat with every piece of a stream; an unchanged text must not dirty the layout.
  if ($('statusText').textContent !== shown) $('statusText').textContent = shown;
  if (timer) return;
  $('status').hidden = false;
  started = Date.now();
  S.turnTokens = 0;
  tick();
  timer = setInterval(tick, 500);
}

// A card that waits for the user: the time shown is how long it has waited, not how long the
// turn has run.
export function restartClock() {
  if (!timer) return;
  started = Date.now();
  tick();
}

export function statusOff() {
  S.planStage = '';
  $('status').hidden = true;
  clearInterval(timer);
  timer = 0;
  $('statusTime').textContent = '';
}

export function stopTurn() {
  send('stop');
  statusOff();
  S.interrupted = true;
  redrawHint();
}

export function installStatusLine() {
  $('statusStop').addEventListener('click', stopTurn);
}
