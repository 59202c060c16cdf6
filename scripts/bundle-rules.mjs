// What scripts/bundle.mjs decides about a page, apart from running the bundler: which module
// scripts a page has, the page with them replaced by its bundle, the bundle's entry.

// The engine the pages run in (Qt WebEngine 6.4).
export const TARGET = 'chrome102';

const MODULE_SCRIPT = /<script type="module" src="([^"]+)"><\/script>\n?/g;

// The module scripts of a page, in their order.
export function moduleScripts(html) {
  return [...html.matchAll(MODULE_SCRIPT)].map((m) => m[1]);
}

// The page with its module scripts replaced by the one bundle, where the last of them was:
// module scripts run in document order after parsing, so the place of the one left is theirs.
export function bundledHtml(html, bundleName) {
  const count = moduleScripts(html).length;
  let seen = 0;
  return html.replace(MODULE_SCRIPT, () => {
    seen += 1;
    return seen === count ? `<script type="module" src="${bundleName}"></script>\n` : '';
  });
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
