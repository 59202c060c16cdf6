// Every page module parses as a module and every relative import names a file that exists: a
// fault of this kind leaves a page blank in the window, with nothing but a line in the log.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';

const front = join(new URL('.', import.meta.url).pathname, '..');
const modules = ['app', 'chat', 'common'].flatMap((dir) => readdirSync(join(front, dir))
  .filter((name) => name.endsWith('.js')).map((name) => join(front, dir, name)));

test('every page module parses', () => {
  assert.ok(modules.length > 100, 'the page modules were not found');
  const broken = modules.flatMap((file) => {
    const run = spawnSync(process.execPath, ['--input-type=module', '--check'], { input: readFileSync(file) });
    return run.status === 0 ? [] : [`${file}: ${String(run.stderr).split('\n').find((l) => /Error/.test(l))}`];
  });
  assert.deepEqual(broken, []);
});

test('every relative import names a file that exists', () => {
  const pattern = /(?:^|\n)\s*(?:import|export)\s[^'"]*?from\s+'(\.[^']+)'|import\(\s*'(\.[^']+)'\s*\)/g;
  const missing = modules.flatMap((file) => [...readFileSync(file, 'utf8').matchAll(pattern)]
    .map((m) => m[1] || m[2])
    .filter((target) => !existsSync(resolve(dirname(file), target)))
    .map((target) => `${file}: ${target}`));
  assert.deepEqual(missing, []);
});
