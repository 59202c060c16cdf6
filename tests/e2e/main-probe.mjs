// A copy of the main page's files whose chat frame is a probe: it records what the window posts
// to it and lets a test post envelopes from it. The chat view itself is tested on its own.
import { mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot } from './harness.mjs';

const probe = (extra) => `<!doctype html>
<html lang="ru"><head><meta charset="utf-8"><title>probe</title></head>
<body>
<div id="log"></div>
<script>
  window.got = [];
  window.addEventListener('message', (e) => {
    if (e.source === parent) got.push({ data: e.data, loaded: document.readyState === 'complete' });
  });
  window.post = (data) => parent.postMessage(data, '*');
  window.toHost = (msg) => post({ __zezodo: 'toHost', msg });
</script>
${extra}
</body></html>
`;

// extra: markup placed after the probe's script (for example an image that holds the load event).
export function probePages(extra = '') {
  const front = join(repoRoot, 'frontend');
  const base = join(repoRoot, 'tests', '.tmp');
  mkdirSync(base, { recursive: true });
  const dir = mkdtempSync(join(base, 'main-'));
  for (const name of readdirSync(front)) {
    if (name !== 'chat.html' && name !== 'tests') symlinkSync(join(front, name), join(dir, name));
  }
  writeFileSync(join(dir, 'chat.html'), probe(extra));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Where the application under test is: the shared build unless ZR_E2E_BUILD_DIR names another.
export const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Evaluates inside the main page with one of its own modules: `use` is an expression over `m`.
export const withModule = (file, use) => `import('./app/${file}').then((m) => ${use})`;
