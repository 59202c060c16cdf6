// What the review of a task's changes shows, without the page: the rows of a file's unified
// diff with their line numbers, each file's counts and state, and the heading. No DOM: node
// --test loads it.
import { plural } from './text.js';

// Lines of git's patch header that say nothing a reader needs.
const HEADER = /^(diff --git |index |--- |\+\+\+ |new file|deleted file|old mode|new mode|similarity |rename from |rename to |Binary files )/;
const HUNK = /^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@/;

// Rows {kind: 'hunk' | 'add' | 'del' | 'same' | 'note', text, old, new}: `old` and `new` are
// line numbers on each side ('' where the line has none).
export function diffRows(text) {
  const rows = [];
  let oldNo = 0;
  let newNo = 0;
  let inHunk = false;
  const lines = String(text ?? '').split('\n');
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  for (const line of lines) {
    const hunk = HUNK.exec(line);
    if (hunk) {
      inHunk = true;
      oldNo = Number(hunk[1]);
      newNo = Number(hunk[2]);
      rows.push({ kind: 'hunk', text: line, old: '', new: '' });
    } else if (!inHunk) {
      if (!HEADER.test(line)) rows.push({ kind: 'note', text: line, old: '', new: '' });
    } else if (line.startsWith('+')) {
      rows.push({ kind: 'add', text: line.slice(1), old: '', new: newNo++ });
    } else if (line.startsWith('-')) {
      rows.push({ kind: 'del', text: line.slice(1), old: oldNo++, new: '' });
    } else if (line.startsWith('\\')) {
      rows.push({ kind: 'note', text: line.slice(1).trim(), old: '', new: '' });
    } else {
      rows.push({ kind: 'same', text: line.slice(1), old: oldNo++, new: newNo++ });
    }
  }
  return rows;
}

export function diffCounts(rows) {
  let added = 0;
  let removed = 0;
  for (const row of rows) {
    if (row.kind === 'add') added += 1;
    else if (row.kind === 'del') removed += 1;
  }
  return { added, removed };
}

const STATES = { A: 'новый', D: 'удалён', R: 'перенесён', M: 'изменён' };
export const stateWord = (status) => STATES[status] || STATES.M;


// The review's files in the host's order, each with its rows and counts; the focus file (the
// row the user clicked) first chosen, else the first file.
export function reviewModel(m) {
  const files = (Array.isArray(m?.files) ? m.files : [])
    .filter((f) => f && typeof f === 'object' && typeof f.path === 'string' && f.path !== '')
    .map((f) => {
      const rows = typeof f.diff === 'string' ? diffRows(f.diff) : null;
      return { path: f.path, state: stateWord(f.status), rows, ...(rows ? diffCounts(rows) : { added: 0, removed: 0 }) };
    });
  const focus = typeof m?.path === 'string' ? m.path.replace(/^\.\//, '') : '';
  const chosen = Math.max(0, files.findIndex((f) => f.path === focus));
  const error = typeof m?.error === 'string' ? m.error : '';
  return {
    files,
    chosen,
    error,
    title: error ? 'Изменения задачи' : plural(files.length, 'файл изменён', 'файла изменено', 'файлов изменено'),
    task: typeof m?.message === 'string' ? m.message : '',
  };
}
