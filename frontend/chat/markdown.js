// The answer renderer: fenced code is set aside first, then everything else is escaped before any
// rule runs, so model text can never become markup. Only web addresses become links.
import { esc } from './esc.js';
import { GAP, renderBlocks, indentOf, listItem } from './md-blocks.js';
import { codeBlockHtml } from './code-block.js';

const OPEN_FENCE = /^([ \t]*)(`{3,}|~{3,})[ \t]*([^\s`]*)/;
const SLOT = /\u0000(\d+)\u0000/g;

function normalize(text) {
  return String(text ?? '')
    .replace(/[\u0000-\u0002]/g, '')
    .replace(/\r\n?/g, '\n');
}

// Finds fenced blocks: [{ from, to, indent, fence, lang, source }] by line index (to exclusive).
// A fence that never closes runs to the end of the text: a stream or a cut-off answer.
function findFences(lines) {
  const fences = [];
  for (let i = 0; i < lines.length; i += 1) {
    const open = OPEN_FENCE.exec(lines[i]);
    if (!open) continue;
    const [, indent, fence, lang] = open;
    const close = new RegExp(`^[ \\t]*${fence.replace(/[`~]/g, '\\$&')}[\`~]*[ \\t]*$`);
    let end = i + 1;
    while (end < lines.length && !close.test(lines[end])) end += 1;
    const closed = end < lines.length;
    const strip = new RegExp(`^[ \\t]{0,${indent.length}}`);
    const body = lines.slice(i + 1, end).map((l) => (indent ? l.replace(strip, '') : l));
    let source = body.join('\n');
    if (!closed && source.endsWith('\n')) source = source.slice(0, -1);
    fences.push({ from: i, to: closed ? end + 1 : end, indent, lang, source });
    i = closed ? end : end - 1;
  }
  return fences;
}

export function md(text, { registry = [], embedded = false } = {}) {
  const lines = normalize(text).split('\n');
  const fences = findFences(lines);
  const kept = [];
  let at = 0;
  fences.forEach((f, k) => {
    while (at < f.from) kept.push(lines[at++]);
    kept.push(`${f.indent}\u0000${k}\u0000`);
    at = f.to;
  });
  while (at < lines.length) kept.push(lines[at++]);
  const html = renderBlocks(esc(kept.join('\n')));
  return html.replace(SLOT, (_, i) => codeBlockHtml(fences[Number(i)].source, fences[Number(i)].lang, registry, embedded));
}

// Cuts a text into pieces that render independently: md(text) equals the pieces' markup joined
// by `joinRendered`. A cut goes only before a line that follows a blank line outside fenced code
// and starts no list item or continuation, where no block state carries over. The live answer
// re-renders only the last piece.
export function stableChunks(text) {
  const lines = normalize(text).split('\n');
  const inFence = new Uint8Array(lines.length);
  for (const f of findFences(lines)) inFence.fill(1, f.from + 1, f.to);
  const chunks = [];
  let start = 0;
  for (let i = 1; i < lines.length; i += 1) {
    const line = lines[i];
    if (inFence[i] || lines[i - 1].trim() !== '' || line.trim() === '') continue;
    if (indentOf(line) > 0 || listItem(line)) continue;
    chunks.push(lines.slice(start, i).join('\n'));
    start = i;
  }
  chunks.push(lines.slice(start).join('\n'));
  return chunks;
}

export function joinRendered(parts) {
  let out = '';
  for (const part of parts) out += out && part ? GAP + part : part;
  return out;
}
