// The live answer. Pieces of text arrive many times a second; the answer is repainted at most
// once per frame, and only its last stable piece is rendered again, so a long answer costs the
// same per frame as a short one.
import { S } from './state.js';
import { h, nextFrame } from './dom.js';
import { md, stableChunks } from './markdown.js';
import { GAP } from './md_blocks.js';
import { visibleText } from './protocol_text.js';
import { append, clearStart } from './feed.js';
import { setStage } from './status_line.js';
import { closeThinking } from './thinking.js';
import { scrollBottom } from './scroll.js';

let queued = false;

export function onDelta(msg) {
  setStage('Пишу ответ');
  closeThinking();
  clearStart();
  if (!S.stream) {
    const body = h('div', { class: 'md' });
    const el = append(h('div', { class: 'msg k-thought live' }, body));
    S.stream = { el, body, raw: '', base: S.blocks.length, chunks: [], html: [], ends: [] };
  }
  S.stream.raw += typeof msg.text === 'string' ? msg.text : '';
  if (!queued) {
    queued = true;
    nextFrame(repaint);
  }
  scrollBottom();
}

function repaint() {
  queued = false;
  const st = S.stream;
  if (!st) return;
  const chunks = stableChunks(visibleText(st.raw));
  let same = 0;
  while (same < chunks.length && same < st.chunks.length && chunks[same] === st.chunks[same]) same += 1;
  // A piece whose text is unchanged keeps its markup and its code blocks in the registry.
  S.blocks.length = same ? st.ends[same - 1] : st.base;
  const nodes = st.body.children;
  while (nodes.length > same) nodes[nodes.length - 1].remove();
  let before = st.html.slice(0, same).some(Boolean);
  for (let i = same; i < chunks.length; i += 1) {
    const html = md(chunks[i], { registry: S.blocks, embedded: S.embedded });
    st.html[i] = html;
    st.ends[i] = S.blocks.length;
    st.body.append(h('div', { class: 'md-part', html: before && html ? GAP + html : html }));
    before ||= Boolean(html);
  }
  st.chunks = chunks;
  st.html.length = chunks.length;
  st.ends.length = chunks.length;
}

export function removeStream() {
  if (!S.stream) return;
  S.stream.el.remove();
  S.stream = null;
}
