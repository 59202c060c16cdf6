// The scripted model server of the host's tests, as a program, for tests with the real host: it
// prints its address, serves its script until its input closes, and tells what it was asked.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot } from './harness.mjs';

export const buildDir = process.env.ZR_E2E_BUILD_DIR || join(repoRoot, 'build');

export async function modelServer(script) {
  const dir = mkdtempSync(join(tmpdir(), 'zr-model-'));
  const file = join(dir, 'script.json');
  writeFileSync(file, JSON.stringify(script));
  const child = spawn(join(buildDir, 'bin', 'scripted-model-server'), [file], { stdio: ['pipe', 'pipe', 'inherit'] });
  child.stdout.setEncoding('utf8');
  const lines = [];
  let waiting = null;
  let out = '';
  child.stdout.on('data', (d) => {
    out += d;
    let cut;
    while ((cut = out.indexOf('\n')) >= 0) {
      lines.push(out.slice(0, cut));
      out = out.slice(cut + 1);
    }
    if (waiting && lines.length) waiting();
  });
  const nextLine = () => new Promise((resolve, reject) => {
    const take = () => {
      waiting = null;
      resolve(lines.shift());
    };
    if (lines.length) take();
    else {
      waiting = take;
      child.once('exit', (code) => reject(new Error(`model server ended with ${code}`)));
    }
  });
  const url = await nextLine();
  return {
    url,
    // The bodies of the chat requests received so far, in order.
    async requests() {
      child.stdin.write('requests\n');
      return JSON.parse(await nextLine());
    },
    close() {
      child.kill('SIGKILL');
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
