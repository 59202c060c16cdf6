// The editor tabs' rules that need no page or editor: what goes to the chat, which tab takes
// the place of a closed one, how a written path is named. node --test loads this file.

// What "Добавить в чат" sends. selection: { startLine, endLine, text } or null when nothing is
// selected; the whole text goes then.
export function attachTextMessage(path, selection, wholeText) {
  if (selection && selection.text !== '') {
    return {
      type: 'shell.attachText',
      name: `${path}:${selection.startLine}–${selection.endLine}`,
      content: selection.text,
    };
  }
  return { type: 'shell.attachText', name: path, content: wholeText };
}

// The tab to show after closing the one at `index` of `count` tabs: the one that takes its
// place, or the one before when it was last; -1 when none is left.
export function nextActiveIndex(index, count) {
  const left = count - 1;
  if (left <= 0) return -1;
  return index < left ? index : left - 1;
}

// The agent names written files as it likes; "./src/a.ts" is the tab "src/a.ts".
export function writtenPath(path) {
  return String(path).replace(/^(\.\/)+/, '');
}

export function tabLabel(path) {
  return path.slice(path.lastIndexOf('/') + 1);
}
