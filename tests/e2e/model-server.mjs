// The scripted model server of the host's tests as a program, for tests with the real host: it
// prints its address, serves its script until its input closes, and tells what it was asked. Also
// the chat's way into the mode that writes files without asking.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot } from './harness.mjs';

export const buildDir = process.env.ZR_E2E_BUILD_DIR || join(repoRoot, 'build');
export const frontendDir = process.env.ZR_E2E_FRONTEND_DIR || undefined;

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

// Files are written without asking from here on (Shift+Tab in the composer), once the host
// has stored the mode.
export async function acceptEdits(app) {
  await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
  await app.chat.waitFor(`document.getElementById('ddMode').textContent.includes('Спрашивать')`, 20000);
  await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
  await app.page.key({ key: 'Tab', code: 'Tab', modifiers: ['Shift'] });
  const settings = join(app.home, '.local', 'share', 'ri.zorevo.desktop', 'settings.json');
  await app.chat.waitFor(`document.getElementById('ddMode').textContent.includes('Принимать правки')`);
  for (let i = 0; i < 100; i += 1) {
    try {
      if (JSON.parse(readFileSync(settings, 'utf8')).permissionMode === 'acceptEdits') return;
    } catch { /* not written yet */ }
    await new Promise((r) => setTimeout(r, 50));
  }
}
