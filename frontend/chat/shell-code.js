// Shell blocks: a transcript ("$ " lines with their output) or a script whose command lines get a
// prompt. The same rules give the command that "Запустить" runs.
import { esc } from './esc.js';
import { hl } from './highlight.js';

const SHELL_LANGS = new Set(['bash', 'sh', 'shell', 'zsh', 'console', 'terminal', 'shellsession']);
const PROMPT = '<span class="pr">$</span> ';
const HEREDOC = /<<-?\s*["']?([A-Za-z_]+)/;

export function isShellBlock(lang, source) {
  return lang ? SHELL_LANGS.has(lang) : source.startsWith('$ ');
}

const isTranscript = (lines) => lines.some((l) => l.startsWith('$ '));

export function shellHtml(source) {
  const lines = source.split('\n');
  if (isTranscript(lines)) {
    return lines
      .map((l) => (l.startsWith('$ ') ? PROMPT + hl(l.slice(2), 'sh') : `<span class="out">${esc(l)}</span>`))
      .join('\n');
  }
  let continued = false;
  let terminator = null;
  return lines
    .map((line) => {
      if (terminator !== null) {
        if (line.trim() === terminator) terminator = null;
        continued = false;
        return hl(line, 'sh');
      }
      const trimmed = line.trim();
      const starts = trimmed !== '' && !trimmed.startsWith('#') && !continued;
      continued = /\\$/.test(line);
      const doc = HEREDOC.exec(line);
      if (doc) terminator = doc[1];
      return (starts ? PROMPT : '') + hl(line, 'sh');
    })
    .join('\n');
}

export function snippetCommand(source) {
  const lines = source.split('\n');
  if (!isTranscript(lines)) return source;
  return lines.filter((l) => l.startsWith('$ ')).map((l) => l.slice(2)).join('\n');
}
