// A light highlighter: comments, strings, numbers and one keyword list for every language.
// Token text and the text between tokens are both escaped.
import { esc } from './esc.js';

const HASH_LANGS = new Set([
  'py', 'python', 'sh', 'bash', 'zsh', 'shell', 'yaml', 'yml', 'toml', 'rb', 'ruby', 'dockerfile',
  'ini', 'conf', 'make', 'makefile', 'r', 'txt', 'text',
]);

const KEYWORDS = (
  'const let var function return if else for while do import export from default class new ' +
  'async await try catch finally throw switch case break continue type interface enum extends ' +
  'implements public private protected static readonly null undefined true false this in of ' +
  'typeof instanceof void yield def elif except lambda with as pass not and or is None True ' +
  'False self fn pub struct impl mut use match package func go defer select chan range echo ' +
  'then fi done local exit'
).split(' ');

const COMMENT_SLASH = String.raw`\/\/[^\n]*|\/\*[\s\S]*?\*\/`;
const COMMENT_HASH = String.raw`\/\/[^\n]*|\/\*[\s\S]*?\*\/|#[^\n]*`;
const STRING = String.raw`"(?:[^"\\\n]|\\[^\n])*"|'(?:[^'\\\n]|\\[^\n])*'|` + '`(?:[^`\\\\]|\\\\[\\s\\S])*`';
const NUMBER = String.raw`\b\d+(?:\.\d+)?\b`;
const KEYWORD = String.raw`\b(?:${KEYWORDS.join('|')})\b`;

function tokenizer(comment) {
  return new RegExp(`(${comment})|(${STRING})|(${NUMBER})|(${KEYWORD})`, 'g');
}

const TOKENS = { slash: tokenizer(COMMENT_SLASH), hash: tokenizer(COMMENT_HASH) };
const CLASSES = ['hc', 'hs', 'hn', 'hk'];

function commentStyle(lang) {
  return !lang || HASH_LANGS.has(lang) ? 'hash' : 'slash';
}

// The code cut into pieces, each { cls, text }: cls is a highlight class, or '' for plain text.
// Pages that draw with text nodes take the pieces; markup takes hl().
export function hlTokens(code, lang) {
  const text = String(code ?? '');
  const re = TOKENS[commentStyle(String(lang ?? '').toLowerCase())];
  re.lastIndex = 0;
  const out = [];
  let at = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const kind = m.findIndex((g, i) => i > 0 && g !== undefined) - 1;
    if (m.index > at) out.push({ cls: '', text: text.slice(at, m.index) });
    out.push({ cls: CLASSES[kind], text: m[0] });
    at = m.index + m[0].length;
  }
  if (at < text.length) out.push({ cls: '', text: text.slice(at) });
  return out;
}

export function hl(code, lang) {
  return hlTokens(code, lang)
    .map((t) => (t.cls ? `<span class="${t.cls}">${esc(t.text)}</span>` : esc(t.text)))
    .join('');
}
