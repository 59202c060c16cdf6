// The pages as the build packs them: one bundle per page, loaded where the module scripts were,
// with the table of its modules; the big libraries wait for their views.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  bundledHtml, moduleScripts, ownStylesheets, registrySource,
} from '../../scripts/bundle-rules.mjs';

const front = join(new URL('.', import.meta.url).pathname, '..');
const script = join(front, '..', 'scripts', 'bundle.mjs');

test('the module scripts give way to one bundle in the last one\'s place', () => {
  const cases = [
    ['<p></p>\n<script type="module" src="a.js"></script>\n', ['a.js'],
      '<p></p>\n<script type="module" src="b.js"></script>\n'],
    ['<script src="c.js"></script>\n<script type="module" src="x/a.js"></script>\n<i></i>\n'
      + '<script type="module" src="x/b.js"></script>\n</body>', ['x/a.js', 'x/b.js'],
    '<script src="c.js"></script>\n<i></i>\n<script type="module" src="b.js"></script>\n</body>'],
    ['<script src="c.js"></script>\n', [], '<script src="c.js"></script>\n'],
  ];
  for (const [html, scripts, bundled] of cases) {
    assert.deepEqual(moduleScripts(html), scripts);
    assert.equal(bundledHtml(html, 'b.js', 'b.css'), bundled);
  }
});

test('the page\'s own stylesheets give way to one sheet in the first one\'s place', () => {
  const link = (href) => `<link rel="stylesheet" href="${href}">\n`;
  const html = link('vendor/f.css') + link('a.css') + link('b.css') + '<script type="module" src="m.js"></script>\n';
  assert.deepEqual(ownStylesheets(html), ['a.css', 'b.css']);
  assert.equal(bundledHtml(html, 'p.js', 'p.css'),
    `${link('vendor/f.css')}${link('p.css')}<script type="module" src="p.js"></script>\n`);
  // A vendored sheet between two own ones would change the cascade's order.
  assert.throws(() => ownStylesheets(link('a.css') + link('vendor/x.css') + link('b.css')), /vendored/);
});

test('the bundle\'s entry runs the page\'s scripts first, in order, then names its modules', () => {
  const source = registrySource(['chat/boot.js', 'chat/main.js'], ['app/text.js', 'chat/boot.js']);
  const imports = [...source.matchAll(/import (?:\* as (\w+) from )?'([^']+)'/g)].map((m) => m[2]);
  assert.deepEqual(imports, ['./chat/boot.js', './chat/main.js', './app/text.js', './chat/boot.js']);
  assert.match(source, /"app\/text\.js": m0,\n {2}"chat\/boot\.js": m1,/);
});

test('the build\'s pages load their bundles, which hold every module the pages reach', () => {
  const out = mkdtempSync(join(tmpdir(), 'zr-pages-'));
  try {
    const run = spawnSync(process.execPath, [script, front, out], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    for (const [page, bundle, first] of [
      ['index.html', 'app.bundle.js', 'app/main.js'], ['chat.html', 'chat.bundle.js', 'chat/boot.js'],
    ]) {
      const html = readFileSync(join(out, page), 'utf8');
      assert.deepEqual(moduleScripts(html), [bundle]);
      assert.deepEqual(ownStylesheets(html), [bundle.replace(/js$/, 'css')]);
      assert.ok(readFileSync(join(out, bundle.replace(/js$/, 'css')), 'utf8').length > 10000);
      const code = readFileSync(join(out, bundle), 'utf8');
      assert.doesNotMatch(code, /^\s*import\s/m, `${bundle} still imports`);
      const table = [...code.matchAll(/"((?:app|chat|common)\/[\w.-]+\.js)":/g)].map((m) => m[1]);
      assert.ok(table.includes(first) && table.includes('common/bus.js'), `${bundle}: ${table}`);
    }
    // The editor and the terminal emulator are not part of the start.
    const start = readFileSync(join(out, 'index.html'), 'utf8');
    assert.doesNotMatch(start, /vendor\/(monaco|xterm)\/[^"]*\.js/);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
