// What the tests of secrets and sealed storage look for on disk.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

// Every file under `dir` whose bytes hold `needle` (UTF-8), but for the ones `skip` accepts.
export function filesHolding(dir, needle, skip = () => false) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const file = join(entry.parentPath ?? entry.path, entry.name);
    if (!skip(file) && readFileSync(file).includes(needle)) found.push(file);
  }
  return found;
}
