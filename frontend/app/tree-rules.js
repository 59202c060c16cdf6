// The file tree's rules that need no page: paths, names, which folders to list again after
// changes on disk, and where renamed or deleted paths go. node --test loads this file.

// The same service names that the native layer refuses to create, touch or report.
export const TREE_HIDDEN = new Set(['.git', 'dist', '.next', '.turbo', '.DS_Store', 'node_modules']);

export const DEFAULT_NAMES = { file: 'новый-файл', folder: 'новая-папка' };

export function parentDir(path) {
  const cut = path.lastIndexOf('/');
  return cut < 0 ? '' : path.slice(0, cut);
}

// Left indent of a row: 8 px and 14 px per segment of the folder that holds the entry.
export function rowIndent(path) {
  const folder = parentDir(path);
  return 8 + 14 * (folder === '' ? 0 : folder.split('/').length);
}

// "" when the name may be given to an item, else the text to show. The native layer checks
// again with its own texts.
export function treeNameOk(name) {
  const trimmed = String(name).trim();
  if (trimmed === '') return 'Введите имя';
  if (trimmed === '.' || trimmed === '..') return 'Так назвать нельзя';
  if (/[/\\]/.test(trimmed)) return 'Имя не должно содержать путь';
  if (TREE_HIDDEN.has(trimmed)) return 'Это служебное имя';
  return '';
}

// The base name if free, else base-2 … base-79, else base and the time in milliseconds.
export function uniqueTreeName(taken, base, now = Date.now) {
  if (!taken(base)) return base;
  for (let n = 2; n <= 79; n += 1) {
    const name = `${base}-${n}`;
    if (!taken(name)) return name;
  }
  return `${base}-${now()}`;
}

// Whether a path is an item of the folder `dir` itself ("" is the project folder), not deeper.
export function directlyIn(path, dir) {
  return path.slice(0, path.lastIndexOf('/') + 1) === (dir === '' ? '' : `${dir}/`);
}

export function isAtOrUnder(path, base) {
  return path === base || path.startsWith(`${base}/`);
}

// Where a path goes when `from` is renamed to `to`: the item itself and everything below it
// move; other paths stay (null).
export function movedPath(path, from, to) {
  if (path === from) return to;
  if (path.startsWith(`${from}/`)) return to + path.slice(from.length);
  return null;
}

const hiddenSomewhere = (path) => path.split('/').some((segment) => TREE_HIDDEN.has(segment));

// The folders to list again for a batch of changed paths, in first-seen order. `opened`: the
// expanded folders; shown(dir): whether the tree holds a box for that folder.
export function refreshTargets(paths, opened, shown) {
  const wanted = [];
  const add = (dir) => {
    if (!wanted.includes(dir)) wanted.push(dir);
  };
  for (const raw of paths) {
    const path = String(raw);
    if (path === '') {
      add('');
      for (const dir of opened) add(dir);
    } else if (!hiddenSomewhere(path)) {
      add(parentDir(path));
    }
  }
  return wanted.filter((dir) => dir === '' || opened.has(dir) || shown(dir));
}
