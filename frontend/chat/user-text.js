// How a user's message is laid out: fenced blocks fold into chips, long pieces fold their tail,
// and web addresses become links. Everything here returns plain data; the page inserts it as text.
const FENCE = /```([^\s`]*)[^\n]*\n?([\s\S]*?)```/g;
const LOG_MARKS = ['GET /', 'Ready in', 'command not found', 'npm ERR', 'npm WARN', 'Error:', 'error TS', 'warn'];
const AUTO_OPENINGS = ['Предпросмотр не запускается', 'Предпросмотр проекта не запускается'];

export const isAutoTask = (text, auto) => auto === true || AUTO_OPENINGS.some((o) => String(text).startsWith(o));

const lineCount = (body) => (body.endsWith('\n') ? body.slice(0, -1) : body).split('\n').length;

function looksLikeLog(body) {
  return LOG_MARKS.some((m) => body.includes(m)) || /at \S+:\d+/.test(body);
}

function blockTitle(body, lang) {
  const n = lineCount(body);
  if (looksLikeLog(body)) return `Журнал · ${n} стр.`;
  return `${lang ? lang.toUpperCase() : 'Код'} · ${n} стр.`;
}

function textPiece(raw) {
  const lines = raw.split('\n');
  while (lines.length && !lines[0].trim()) lines.shift();
  while (lines.length && !lines[lines.length - 1].trim()) lines.pop();
  if (!lines.length) return null;
  if (lines.length <= 14) return { type: 'text', text: lines.join('\n') };
  return { type: 'text', text: lines.slice(0, 6).join('\n'), more: lines.slice(6).join('\n'), moreCount: lines.length - 6 };
}

// [{type:'text', text, more?, moreCount?} | {type:'block', title, body}] in reading order.
export function userPieces(text) {
  const pieces = [];
  let at = 0;
  const src = String(text ?? '');
  for (const m of src.matchAll(FENCE)) {
    const before = textPiece(src.slice(at, m.index));
    if (before) pieces.push(before);
    const body = m[2].endsWith('\n') ? m[2].slice(0, -1) : m[2];
    pieces.push({ type: 'block', title: blockTitle(m[2], m[1]), body });
    at = m.index + m[0].length;
  }
  const rest = textPiece(src.slice(at));
  if (rest) pieces.push(rest);
  return pieces;
}

const MD_LINK = /\[([^\]\n]*)\]\((https?:\/\/[^\s)]+)\)/g;
const BARE = /https?:\/\/[^\s"'<>]+/g;
const CUT = new Set(['.', ',', ';', ':', '!', '?', ']', "'", '»']);

function trimTail(url) {
  let end = url;
  for (;;) {
    const last = end.slice(-1);
    const opens = end.split('(').length - 1;
    const closes = end.split(')').length - 1;
    if (CUT.has(last) || (last === ')' && closes > opens)) end = end.slice(0, -1);
    else return end;
  }
}

function bareTokens(text, out) {
  let at = 0;
  for (const m of text.matchAll(BARE)) {
    const url = trimTail(m[0]);
    if (!/^https?:\/\/./.test(url)) continue;
    if (m.index > at) out.push({ text: text.slice(at, m.index) });
    out.push({ text: url, url });
    at = m.index + url.length;
  }
  if (at < text.length) out.push({ text: text.slice(at) });
}

// Tokens of a user text: { text } or { text, url } for a link.
export function linkTokens(text) {
  const out = [];
  let at = 0;
  for (const m of String(text).matchAll(MD_LINK)) {
    bareTokens(text.slice(at, m.index), out);
    out.push({ text: m[1] || m[2], url: m[2] });
    at = m.index + m[0].length;
  }
  bareTokens(String(text).slice(at), out);
  return out;
}
