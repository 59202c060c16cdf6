// A long stored conversation is drawn from its end: its newest turns at once, older ones as the
// user scrolls back towards them, a frame's worth at a time, put above what is on screen
// without moving it.
import { S } from './state.js';
import { $, nextFrame } from './dom.js';
import { buildFragment } from './feed.js';
import { holdScroll, keepPlace } from './scroll.js';
import { closeOpenForms } from './plan-questions.js';
import { drawEntries } from './stored-entries.js';

// Older turns are drawn while the view is within this many screen heights of the top.
const AHEAD_SCREENS = 2;
// Script time a frame gives to older turns; a single turn is never split.
const BUDGET_MS = 5;

// entries: the conversation; cuts: where its parts not yet drawn start, the last one ending at
// `end`; task: the remembered task before the conversation's first entry.
let older = null;
let queued = false;

export function keepOlder(entries, cuts, end, task) {
  older = cuts.length ? { entries, cuts: cuts.slice(), end, task } : null;
  queueOlder();
}

export function forgetOlder() {
  older = null;
}

export const olderLeft = () => (older ? older.cuts.length : 0);

const nearTop = (f) => f.scrollTop < f.clientHeight * AHEAD_SCREENS;

function queueOlder() {
  if (queued || !older) return;
  queued = true;
  nextFrame(() => {
    queued = false;
    drawOlder();
  });
}

// One part of the conversation, drawn as the forward walk would have drawn it: a part starts a
// turn, and the user entry that starts the next one closes its forms of questions.
function drawPart(from, to, task) {
  const kept = { group: S.group, task: S.task, changed: S.changed, label: S.groupLabel };
  S.group = null;
  S.task = task;
  S.changed = new Map();
  S.groupLabel = '';
  try {
    return buildFragment(() => {
      drawEntries(older.entries, from, to);
      closeOpenForms();
      S.group = null;
    });
  } finally {
    Object.assign(S, { group: kept.group, task: kept.task, changed: kept.changed, groupLabel: kept.label });
  }
}

function drawOlder() {
  const f = $('log');
  if (!older || !f.isConnected || !nearTop(f)) return;
  const started = performance.now();
  const parts = [];
  holdScroll(true);
  try {
    while (older.cuts.length && (!parts.length || performance.now() - started < BUDGET_MS)) {
      const from = older.cuts.pop();
      parts.unshift(drawPart(from, older.end, from === 0 ? older.task : ''));
      older.end = from;
    }
  } finally {
    holdScroll(false);
  }
  keepPlace(() => f.prepend(...parts));
  if (!older.cuts.length) older = null;
  else queueOlder();
}

// Scrolling back, and a feed that gets its height (a hidden window shown) may want older turns.
export function installOlder() {
  $('log').addEventListener('scroll', queueOlder, { passive: true });
  new ResizeObserver(queueOlder).observe($('log'));
}
