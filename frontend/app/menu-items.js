// Item lists of the window's menus that the chat and the side bar share. Pure: everything the
// items do comes in through `ctx`, so node --test can check the lists.
import { tilde } from './text.js';

// The folder that "terminal here" and the external terminals start in.
export function workingFolder(path, isFolder) {
  if (isFolder) return path;
  const cut = path.lastIndexOf('/');
  return cut > 0 ? path.slice(0, cut) : cut === 0 ? '/' : '';
}

// ctx: { apps, send(msg), copy(text), terminalHere?(folder) }
export function buildOpenItems(path, isFolder, ctx) {
  const folder = workingFolder(path, isFolder);
  const apps = Array.isArray(ctx.apps) ? ctx.apps : [];
  const editors = apps.filter((a) => !a.terminal && !a.system);
  const terminals = apps.filter((a) => a.terminal);
  const openWith = (app, target) => () => ctx.send({ type: 'shell.openWith', app: app.id, path: target });
  const items = [];
  if (typeof ctx.terminalHere === 'function') {
    items.push({ t: 'Открыть терминал здесь', ic: 'term', d: tilde(folder), run: () => ctx.terminalHere(folder) });
  }
  if (editors.length) {
    items.push({
      t: 'Открыть в', ic: 'open',
      sub: editors.map((a) => ({ t: a.name, img: a.icon, run: openWith(a, path) })),
    });
  }
  if (terminals.length) {
    items.push({
      t: 'Внешний терминал', ic: 'term',
      sub: terminals.map((a) => ({ t: a.name, img: a.icon, run: openWith(a, folder) })),
    });
  }
  const finder = apps.find((a) => a.id === 'finder');
  items.push({
    t: 'Показать в Finder',
    ...(finder && finder.icon ? { img: finder.icon } : { ic: 'folder' }),
    run: () => ctx.send({ type: 'shell.reveal', path }),
  });
  items.push({ sep: true });
  items.push({ t: 'Скопировать путь', ic: 'copy', d: tilde(path), run: () => ctx.copy(path) });
  return items;
}

// What lay under the pointer in the chat decides the items: a file row, selected text, a code
// block. ctx: { project, openItems(path, isFolder), openInEditor(rel), send, copy, copyLabel }
export function buildChatMenu({ path, selection, code }, ctx) {
  const items = [];
  const separate = () => {
    if (items.length) items.push({ sep: true });
  };
  if (path) {
    const full = ctx.project ? `${ctx.project}/${path}` : path;
    items.push(
      { t: 'Открыть в редакторе', ic: 'code', run: () => ctx.openInEditor(path) },
      {
        t: 'Добавить в чат', ic: 'chatAdd', d: 'Содержимое файла — в контекст задачи',
        run: () => ctx.send({ type: 'shell.attachPaths', paths: [full] }),
      },
      { sep: true },
      ...ctx.openItems(full, false),
    );
  }
  if (selection) {
    separate();
    items.push(
      { t: 'Скопировать', ic: 'copy', kbd: ctx.copyLabel, run: () => ctx.copy(selection) },
      {
        t: 'Добавить в чат', ic: 'chatAdd', d: 'Выделенный текст — в контекст задачи',
        run: () => ctx.send({ type: 'shell.attachText', name: 'выделенный текст', content: selection }),
      },
    );
  } else if (code) {
    separate();
    items.push({ t: 'Скопировать код', ic: 'copy', run: () => ctx.copy(code) });
  }
  return items;
}
