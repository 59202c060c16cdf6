// What scripts/bundle.mjs decides about a page, apart from running the bundler: which module
// scripts and own stylesheets a page has, the page with them replaced by its bundles, the
// bundle's entry.

// The engine the pages run in (Qt WebEngine 6.4).
export const TARGET = 'chrome102';

const MODULE_SCRIPT = /<script type="module" src="([^"]+)"><\/script>\n?/g;

// The module scripts of a page, in their order.
export function moduleScripts(html) {
  return [...html.matchAll(MODULE_SCRIPT)].map((m) => m[1]);
}

const STYLESHEET = /<link rel="stylesheet" href="([^"]+)">\n?/g;

// The page's own stylesheets (beside the page; the vendored ones keep their folders, which their
// fonts are found from). They must follow one another, so that one sheet in the first one's place
// keeps the cascade's order.
export function ownStylesheets(html) {
  const links = [...html.matchAll(STYLESHEET)].map((m) => m[1]);
  const own = links.map((href) => !href.includes('/') && !href.includes(':'));
  const first = own.indexOf(true);
  if (first < 0) return [];
  const last = own.lastIndexOf(true);
  if (own.slice(first, last + 1).includes(false)) {
    throw new Error(`a vendored stylesheet between the page's own: ${links.slice(first, last + 1).join(', ')}`);
  }
  return links.slice(first, last + 1);
}

// Keeps the first of the matches of `pattern` that `take` accepts, as `replacement`, and drops
// the others it accepts; keepLast keeps the last instead.
function collapse(html, pattern, take, replacement, keepLast = false) {
  const count = [...html.matchAll(pattern)].filter((m) => take(m[1])).length;
  let seen = 0;
  return html.replace(pattern, (whole, ref) => {
    if (!take(ref)) return whole;
    seen += 1;
    return seen === (keepLast ? count : 1) ? replacement : '';
  });
}

// The page with its module scripts replaced by the one bundle, where the last of them was (module
// scripts run in document order after parsing, so the place of the one left is theirs), and its
// own stylesheets by one sheet where the first was.
export function bundledHtml(html, bundleName, styleName) {
  const own = new Set(ownStylesheets(html));
  const styled = own.size === 0 ? html
    : collapse(html, STYLESHEET, (href) => own.has(href), `<link rel="stylesheet" href="${styleName}">\n`);
  return collapse(styled, MODULE_SCRIPT, () => true, `<script type="module" src="${bundleName}"></script>\n`, true);
}

// The bundle's entry: the page's module scripts in order, then the table of the modules they
// reach. Every module in the table is already in the scripts' graph, so naming it changes
// neither what runs nor in which order.
export function registrySource(entries, modules) {
  const lines = entries.map((src) => `import './${src}';`);
  const names = modules.map((file, i) => {
    lines.push(`import * as m${i} from './${file}';`);
    return `  ${JSON.stringify(file)}: m${i},`;
  });
  lines.push(
    "Object.defineProperty(globalThis, '__zrModules', {",
    `  value: Object.freeze({\n${names.join('\n')}\n  }),`,
    '});',
  );
  return `${lines.join('\n')}\n`;
}
