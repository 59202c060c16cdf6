// Bundles each page's modules into one file for the application's resources:
//   node scripts/bundle.mjs FRONTEND_DIR OUT_DIR
// writes OUT_DIR/index.html and OUT_DIR/chat.html (the pages with their module scripts and their
// own stylesheets replaced by one bundle each) and OUT_DIR/{app,chat}.bundle.{js,css}. One request
// instead of a hundred and more is most of the page's start. The unbundled tree in frontend/ stays the one for
// development (ZOREVO_FRONTEND_DIR serves it from disk).
//
// Each bundle also exposes its modules' live namespaces as `__zrModules` ('app/x.js' → module),
// the same instances the page runs, so a diagnostic or an application test reaches a module as
// it would by importing it from the unbundled tree.
import { build, transform } from 'esbuild';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import {
  TARGET, bundledHtml, moduleScripts, ownStylesheets, registrySource,
} from './bundle-rules.mjs';

const [frontendArg, outArg] = process.argv.slice(2);
if (!frontendArg || !outArg) {
  console.error('usage: node scripts/bundle.mjs FRONTEND_DIR OUT_DIR');
  process.exit(2);
}
const frontend = resolve(frontendArg);
const out = resolve(outArg);

const common = {
  bundle: true, format: 'esm', target: TARGET, write: false, logLevel: 'error', absWorkingDir: frontend,
  minifyWhitespace: true, minifySyntax: true, legalComments: 'none', charset: 'utf8',
};

// The modules a page's scripts reach statically, in the page's own tree-relative names.
async function reachedModules(entries) {
  const contents = entries.map((src) => `import './${src}';`).join('\n');
  const { metafile } = await build({ ...common, metafile: true, stdin: { contents, resolveDir: frontend } });
  return Object.keys(metafile.inputs)
    .filter((file) => file.endsWith('.js') && existsSync(resolve(frontend, file)))
    .map((file) => relative(frontend, resolve(frontend, file)).split('\\').join('/'))
    .sort();
}

async function bundlePage(page, bundleName) {
  const html = readFileSync(join(frontend, page), 'utf8');
  const entries = moduleScripts(html);
  if (entries.length === 0) throw new Error(`${page}: no module script`);
  const modules = await reachedModules(entries);
  const result = await build({
    ...common,
    stdin: { contents: registrySource(entries, modules), resolveDir: frontend, sourcefile: `${page}.entry.js` },
  });
  writeFileSync(join(out, bundleName), result.outputFiles[0].contents);
  const styleName = bundleName.replace(/\.js$/, '.css');
  const css = ownStylesheets(html).map((href) => readFileSync(join(frontend, href), 'utf8')).join('\n');
  const sheet = await transform(css, { loader: 'css', target: TARGET, minifyWhitespace: true, logLevel: 'error' });
  writeFileSync(join(out, styleName), sheet.code);
  writeFileSync(join(out, page), bundledHtml(html, bundleName, styleName));
}

mkdirSync(out, { recursive: true });
await bundlePage('index.html', 'app.bundle.js');
await bundlePage('chat.html', 'chat.bundle.js');
