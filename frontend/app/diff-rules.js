// How a unified diff reads on screen, without the page: which lines show and how each is marked.
// Shared by every view that draws changes of files. node --test loads this file.

const HEADERS = ['diff --git', 'index ', '--- ', '+++ ', 'new file', 'deleted file'];

// Each shown line of `text` with its kind: "add", "del", "hunk" or "ctx". Git's own header
// lines are left out: the file's name is on screen already.
export function diffLines(text) {
  if (typeof text !== 'string' || text === '') return [];
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  const out = [];
  for (const line of lines) {
    if (HEADERS.some((head) => line.startsWith(head))) continue;
    let kind = 'ctx';
    if (line.startsWith('+')) kind = 'add';
    else if (line.startsWith('-')) kind = 'del';
    else if (line.startsWith('@@')) kind = 'hunk';
    out.push({ kind, text: line });
  }
  return out;
}
