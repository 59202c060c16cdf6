// Draws a unified diff: additions green, deletions red, hunk heads dim, the code of each line
// tinted by the light highlighter. Every piece is a text node, so a diff of markup shows markup.
// Used by every view that shows what changed in a file.
import { hlTokens } from '../chat/highlight.js';
import { diffLines } from './diff-rules.js';

const extension = (path) => {
  const name = String(path || '');
  const dot = name.lastIndexOf('.');
  return dot > name.lastIndexOf('/') ? name.slice(dot + 1) : '';
};

function lineElement({ kind, text }, lang) {
  const row = document.createElement('div');
  row.className = `dl dl-${kind}`;
  if (kind === 'hunk') {
    row.textContent = text;
    return row;
  }
  const sign = document.createElement('span');
  sign.className = 'dl-sign';
  sign.textContent = text.slice(0, 1) || ' ';
  row.appendChild(sign);
  for (const piece of hlTokens(text.slice(1), lang)) {
    if (!piece.cls) {
      row.appendChild(document.createTextNode(piece.text));
      continue;
    }
    const span = document.createElement('span');
    span.className = piece.cls;
    span.textContent = piece.text;
    row.appendChild(span);
  }
  return row;
}

// Fills `box` with the diff `text` of the file at `path` (its extension picks the comments).
export function drawDiff(box, text, path = '') {
  const lang = extension(path);
  const lines = diffLines(text);
  const rows = document.createDocumentFragment();
  for (const line of lines) rows.appendChild(lineElement(line, lang));
  box.replaceChildren(rows);
  box.classList.add('diff');
  return lines.length;
}
