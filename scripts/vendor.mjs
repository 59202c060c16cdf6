// Copies the pinned front-end libraries from node_modules into frontend/vendor, the folder that
// is compiled into the application (it is never committed), and writes the one font stylesheet
// both pages link. A file that is already there with the same size and time is left alone, so an
// unchanged tree neither repacks the pages nor relinks the application.
import {
  cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const modules = join(root, 'node_modules');
const vendor = join(root, 'frontend', 'vendor');

const copies = [
  ['monaco-editor/min/vs', 'monaco/vs'],
  ['@xterm/xterm/lib/xterm.js', 'xterm/xterm.js'],
  ['@xterm/xterm/css/xterm.css', 'xterm/xterm.css'],
  ['@xterm/addon-fit/lib/addon-fit.js', 'xterm/addon-fit.js'],
];

// Onest: the Cyrillic and Latin subsets of the weights the pages use, woff2 only.
const fontDir = '@fontsource/onest';
const WEIGHTS = [400, 500, 600, 700];
const SUBSETS = ['cyrillic', 'latin'];

const wanted = new Set();

function same(a, b) {
  if (!existsSync(b)) return false;
  const x = statSync(a);
  const y = statSync(b);
  // Copied times keep only about a microsecond of their nanoseconds.
  return x.size === y.size && Math.abs(x.mtimeMs - y.mtimeMs) < 1;
}

// Files are copied one by one with their times, so the next run can see they are unchanged.
function copy(source, target) {
  if (statSync(source).isDirectory()) {
    for (const name of readdirSync(source)) copy(join(source, name), join(target, name));
    return;
  }
  wanted.add(target);
  if (same(source, target)) return;
  mkdirSync(dirname(target), { recursive: true });
  cpSync(source, target, { preserveTimestamps: true });
}

// Written only when its text changes: its time then stays that of the last real change.
function write(target, text) {
  wanted.add(target);
  if (existsSync(target) && readFileSync(target, 'utf8') === text) return;
  mkdirSync(dirname(target), { recursive: true });
  writeFileSync(target, text);
}

function removeUnwanted(dir) {
  if (!existsSync(dir)) return;
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      removeUnwanted(path);
      if (readdirSync(path).length === 0) rmSync(path, { recursive: true });
    } else if (!wanted.has(path)) {
      rmSync(path);
    }
  }
}

for (const [from, to] of copies) {
  const source = join(modules, from);
  if (!existsSync(source)) throw new Error(`missing ${source}: run npm ci`);
  copy(source, join(vendor, to));
}

// The package's own rules per weight, keeping only the subsets copied above.
const faces = [];
for (const weight of WEIGHTS) {
  const css = readFileSync(join(modules, fontDir, `${weight}.css`), 'utf8');
  for (const subset of SUBSETS) {
    const file = `onest-${subset}-${weight}-normal.woff2`;
    const block = css.match(new RegExp(`/\\* onest-${subset}-${weight}-normal \\*/\\s*(@font-face \\{[^}]*\\})`));
    if (!block) throw new Error(`${fontDir}/${weight}.css: no ${subset} face`);
    copy(join(modules, fontDir, 'files', file), join(vendor, 'fonts', file));
    faces.push(block[1].replace(/src: [^;]*;/, `src: url(${file}) format('woff2');`));
  }
}
write(join(vendor, 'fonts', 'onest.css'),
  `/* Written by scripts/${relative(join(root, 'scripts'), fileURLToPath(import.meta.url))}. */\n${faces.join('\n')}\n`);

removeUnwanted(vendor);
