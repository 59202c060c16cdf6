// Copies the pinned front-end libraries from node_modules into frontend/vendor,
// the folder that is compiled into the application (it is never committed).
import { cpSync, mkdirSync, rmSync, existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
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

rmSync(vendor, { recursive: true, force: true });
for (const [from, to] of copies) {
  const source = join(modules, from);
  if (!existsSync(source)) throw new Error(`missing ${source}: run npm ci`);
  mkdirSync(dirname(join(vendor, to)), { recursive: true });
  cpSync(source, join(vendor, to), { recursive: true });
}

// Onest: the Cyrillic and Latin subsets of the weights the pages use, woff2 only.
const fonts = join(modules, '@fontsource/onest/files');
const fontsOut = join(vendor, 'fonts');
mkdirSync(fontsOut, { recursive: true });
for (const name of readdirSync(fonts)) {
  if (/^onest-(cyrillic|latin)-(400|500|600|700)-normal\.woff2$/.test(name)) {
    cpSync(join(fonts, name), join(fontsOut, name));
  }
}
