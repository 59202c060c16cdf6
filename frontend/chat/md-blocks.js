// Block rules over escaped lines: lists, headings, rules, quotes, tables and plain lines. Lines
// are never joined into paragraphs; a blank line between content becomes a small gap.
import { inline } from './md-inline.js';

export const GAP = '<div class="md-gap"></div>';

const BULLET = /^([-*+•])\s+(.*)$/;
const NUMBERED = /^(\d{1,9})([.)])\s+(.*)$/;
const RULE = /^([-*_])(?:[ \t]*\1){2,}$/;
const HEADING = /^(#{1,6})\s+(.*?)(?:\s+#+)?$/;
const SLOT_LINE = /^\u0000\d+\u0000$/;
const DELIMITER = /^\|?[ \t]*:?[ \t]*-+[ \t]*:?[ \t]*(?:\|[ \t]*:?[ \t]*-+[ \t]*:?[ \t]*)*\|?$/;
const TASK = /^\[([ xX])\] (.*)$/;

export function indentOf(line) {
  let n = 0;
  for (const c of line) {
    if (c === ' ') n += 1;
    else if (c === '\t') n += 4;
    else break;
  }
  return n;
}

export function listItem(body) {
  if (RULE.test(body)) return null;
  const b = BULLET.exec(body);
  if (b) return { type: 'ul', text: b[2] };
  const n = NUMBERED.exec(body);
  return n ? { type: 'ol', text: n[3], start: Number(n[1]) } : null;
}

function itemHtml(text) {
  const task = TASK.exec(text);
  if (!task) return inline(text);
  return `<span class="md-task">${task[1] === ' ' ? '☐' : '☑'}</span> ${inline(task[2])}`;
}

const isDelimiter = (line) => line.includes('|') && DELIMITER.test(line.trim());

// Splits a table row at "|", except inside backtick code and for "\|", which is a literal bar.
export function splitRow(line) {
  let s = line.trim();
  if (s.startsWith('|')) s = s.slice(1);
  if (s.endsWith('|') && !s.endsWith('\\|')) s = s.slice(0, -1);
  const cells = [];
  let cell = '';
  for (let i = 0; i < s.length; ) {
    if (s[i] === '\\' && s[i + 1] === '|') {
      cell += '|';
      i += 2;
    } else if (s[i] === '`') {
      const run = /^`+/.exec(s.slice(i))[0];
      const close = s.indexOf(run, i + run.length);
      const end = close < 0 ? i + run.length : close + run.length;
      cell += s.slice(i, end);
      i = end;
    } else if (s[i] === '|') {
      cells.push(cell.trim());
      cell = '';
      i += 1;
    } else {
      cell += s[i];
      i += 1;
    }
  }
  cells.push(cell.trim());
  return cells;
}

function alignOf(cell) {
  const c = cell.replace(/\s/g, '');
  if (c.length > 1 && c.startsWith(':') && c.endsWith(':')) return ' class="a-c"';
  return c.endsWith(':') ? ' class="a-r"' : '';
}

function tableHtml(header, delimiter, rows) {
  const heads = splitRow(header);
  const aligns = splitRow(delimiter).map(alignOf);
  const row = (line, tag) => {
    const cells = splitRow(line);
    return `<tr>${heads.map((_, i) => `<${tag}${aligns[i] || ''}>${inline(cells[i] ?? '')}</${tag}>`).join('')}</tr>`;
  };
  const body = rows.map((r) => row(r, 'td')).join('');
  return `<div class="md-table"><table><thead>${row(header, 'th')}</thead><tbody>${body}</tbody></table></div>`;
}

export function renderBlocks(text) {
  const lines = text.split('\n').map((l) => l.replace(/\s+$/, ''));
  const lists = [];
  let out = '';
  let blank = false;
  // A numbered list's markers sit in its left padding, which is widened once the list is whole to
  // fit its last number ("10.", "1000."): the opening tag gets the digit count.
  const closeList = () => {
    const list = lists.pop();
    out += `</li></${list.type}>`;
    if (list.type !== 'ol') return;
    const digits = String(list.start + list.count - 1).length;
    if (digits > 1) out = `${out.slice(0, list.at)} style="--digits:${digits}"${out.slice(list.at)}`;
  };

  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (line === '') {
      blank = true;
      continue;
    }
    const indent = indentOf(line);
    const body = line.trimStart();
    const item = listItem(body);
    if (item) {
      while (lists.length && lists[lists.length - 1].indent > indent) closeList();
      const top = lists[lists.length - 1];
      if (top && top.indent === indent && top.type !== item.type) closeList();
      const same = lists.length && lists[lists.length - 1].indent === indent;
      if (same) {
        out += '</li><li>';
        lists[lists.length - 1].count += 1;
      } else {
        if (!lists.length && blank && out) out += GAP;
        const start = item.type === 'ol' && item.start !== 1 ? ` start="${item.start}"` : '';
        out += `<${item.type} class="md-list"${start}`;
        lists.push({ type: item.type, indent, start: item.start, count: 1, at: out.length });
        out += '><li>';
      }
      out += itemHtml(item.text);
      blank = false;
      continue;
    }
    if (lists.length && indent > 0) {
      out += SLOT_LINE.test(body) ? body : `<br>${inline(body)}`;
      blank = false;
      continue;
    }
    while (lists.length) closeList();
    if (blank && out) out += GAP;
    blank = false;

    const heading = HEADING.exec(body);
    if (SLOT_LINE.test(body)) {
      out += body;
    } else if (indent < 4 && RULE.test(body)) {
      out += '<hr class="md-hr">';
    } else if (heading) {
      const level = Math.min(heading[1].length, 4);
      out += `<h${level} class="md-h">${inline(heading[2])}</h${level}>`;
    } else if (body.startsWith('&gt;')) {
      let quote = '';
      for (; i < lines.length && lines[i].trimStart().startsWith('&gt;'); i += 1) {
        const text = lines[i].trimStart().slice(4).replace(/^ /, '');
        quote += `<div class="md-p">${text ? inline(text) : '<br>'}</div>`;
      }
      i -= 1;
      out += `<div class="md-quote">${quote}</div>`;
    } else if (line.includes('|') && i + 1 < lines.length && isDelimiter(lines[i + 1])) {
      const rows = [];
      let j = i + 2;
      for (; j < lines.length && lines[j] !== '' && lines[j].includes('|'); j += 1) rows.push(lines[j]);
      out += tableHtml(line, lines[i + 1], rows);
      i = j - 1;
    } else {
      out += `<div class="md-p">${inline(body)}</div>`;
    }
  }
  while (lists.length) closeList();
  return out;
}
