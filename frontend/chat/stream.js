// The live answer. Pieces of text arrive many times a second; the answer is repainted at most
// once per frame, and a repaint renders only the tail of the text: pieces that can no longer
// change (all but the last two stable pieces) are rendered once and kept, so a long answer costs
// the same per frame as a short one.
import { S } from './state.js';
import { nextFrame } from './dom.js';
import { h } from '../common/markup.js';
import { joinRendered, md, stableChunks } from './markdown.js';
import { awayKeeper, partContent, partMarkup, SEAL_SIZE } from './away-blocks.js';
import { VisibleStream } from './protocol-text.js';
import { append, clearStart } from './feed.js';
import { setStage } from './status-line.js';
import { closeThinking } from './thinking.js';
import { scrollBottom } from './scroll.js';

let queued = false;
const WINDOW = 8192;
// The engine's work on what a frame inserts costs several times the script's, so a catch-up
// frame's script time (`budget`) shrinks when such frames come more than FRAME_MS apart (a slow
// or busy machine) and grows back when they come faster.
const FRAME_MS = 40;
const BUDGET_MS = [2, 8];
let budget = BUDGET_MS[1];

function freshStream(el, body) {
  return { el, body, text: new VisibleStream(), base: S.blocks.length, fixed: '', fixedBlocks: S.blocks.length, fixedOutput: false, tail: null,
    seal: null, sealed: 0, sealHtml: '', pending: '', catchingUpAt: 0, away: awayKeeper() };
}

export function onDelta(msg) {
  setStage('Пишу ответ');
  closeThinking();
  clearStart();
  if (!S.stream) {
    const body = h('div', { class: 'md' });
    const el = append(h('div', { class: 'msg k-thought live' }, body));
    S.stream = freshStream(el, body);
  }
  S.stream.text.add(typeof msg.text === 'string' ? msg.text : '');
  queueRepaint();
  scrollBottom();
}

function queueRepaint() {
  if (queued) return;
  queued = true;
  nextFrame(repaint);
}

const render = (text) => md(text, { registry: S.blocks, embedded: S.embedded });

function part(st, html) {
  return h('div', { class: 'md-part', html: partContent(html, st.fixedOutput) });
}

function repaint() {
  queued = false;
  let st = S.stream;
  if (!st) return;
  const started = performance.now();
  if (st.catchingUpAt) budget = Math.min(BUDGET_MS[1], Math.max(BUDGET_MS[0], (budget * FRAME_MS) / (started - st.catchingUpAt)));
  st.catchingUpAt = 0;
  const visible = st.text.text();
  // Text that an earlier repaint fixed has become hidden (a late protocol marker): start over.
  if (!visible.startsWith(st.fixed)) {
    st.away.end();
    st.body.replaceChildren();
    S.blocks.length = st.base;
    st = S.stream = { ...freshStream(st.el, st.body), text: st.text, base: st.base };
  }
  // When pieces arrive faster than frames are drawn, a frame takes a window of the text and a
  // slice of time, and the answer catches up over the next frames.
  const rest = visible.slice(st.fixed.length);
  const cut = rest.length > WINDOW ? rest.indexOf('\n', WINDOW) : -1;
  let windowed = cut > 0;
  let chunks = stableChunks(windowed ? rest.slice(0, cut) : rest);
  // A window without a fixable piece (one huge code block) cannot move on: take the whole rest.
  if (windowed && chunks.length <= 2) {
    windowed = false;
    chunks = stableChunks(rest);
  }
  S.blocks.length = st.fixedBlocks;
  // All but the last two pieces end at a complete line followed by a complete line: final.
  const fixable = Math.max(0, chunks.length - 2);
  let done = 0;
  while (done < fixable && (done === 0 || performance.now() - started < budget)) fix(st, chunks[done++]);
  flush(st);
  if (windowed || done < fixable) {
    st.catchingUpAt = started;
    st.tail?.remove();
    st.tail = null;
    queueRepaint();
    return;
  }
  const html = joinRendered(chunks.slice(done).map(render));
  const tail = part(st, html);
  if (st.tail) st.tail.replaceWith(tail);
  else st.body.append(tail);
  st.tail = tail;
}

function fix(st, chunk) {
  const html = render(chunk);
  // Fixed pieces go into small sealed blocks, so that a frame lays out the last block and the
  // tail, not thousands of pieces, and blocks off screen not at all. A block of ten is about as
  // tall as the size a block stands in for before it was first drawn, so a catch-up that passes
  // blocks by without drawing them leaves the scroll height close to the real one.
  if (!st.seal || st.sealed >= SEAL_SIZE) {
    flush(st);
    if (st.seal) st.away.keep(st.seal, st.sealHtml);
    st.seal = h('div', { class: 'md-seal' });
    st.sealed = 0;
    st.sealHtml = '';
    st.body.insertBefore(st.seal, st.tail);
  }
  // A frame's pieces for one block are parsed in one go: one parser run, not one per piece.
  const markup = partMarkup(html, st.fixedOutput);
  st.pending += markup;
  st.sealHtml += markup;
  st.sealed += 1;
  st.fixed += `${chunk}\n`;
  st.fixedBlocks = S.blocks.length;
  st.fixedOutput ||= Boolean(html);
}

function flush(st) {
  if (!st.pending) return;
  st.seal.insertAdjacentHTML('beforeend', st.pending);
  st.pending = '';
}

// The first answer of a session paid, in its first frames, for compiling the renderer's
// expressions and code (several tens of milliseconds in one frame): a sample answer goes through
// the same steps once the page is idle, with nothing drawn and no code block registered.
const SAMPLE = 'Абзац с **жирным**, `кодом` и https://example.com/a.\n\n- пункт\n1. пункт\n\n' +
  '```js\n// заметка\nconst a = "строка" + 1;\n```\n\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\n> цитата\n\n## Заголовок\n';

// One step per idle period: the warming must not be a long task of its own.
export function warmRenderer(idle = (fn) => requestIdleCallback(fn, { timeout: 2000 })) {
  const text = new VisibleStream();
  text.add(SAMPLE);
  text.add('конец');
  let chunks = [];
  const steps = [() => (chunks = stableChunks(text.text())), () => chunks.forEach((chunk) => md(chunk))];
  const next = () => {
    steps.shift()();
    if (steps.length) idle(next);
  };
  idle(next);
}

export function removeStream() {
  if (!S.stream) return;
  S.stream.away.end();
  S.stream.el.remove();
  S.stream = null;
}

// A subtask's check begins: what was streamed is the subtask's result and stays, rendered for
// good; a stream with nothing visible leaves nothing.
export function keepStream() {
  if (!S.stream) return;
  const text = S.stream.text.text().trim();
  const { el, body, base, away } = S.stream;
  away.end();
  S.stream = null;
  if (!text) {
    el.remove();
    return;
  }
  S.blocks.length = base;
  body.replaceChildren(h('div', { class: 'md-part', html: render(text) }));
  el.classList.remove('live');
}
