import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from './harness.mjs';

const fixture = join(new URL('.', import.meta.url).pathname, 'fixtures', 'bridge-page');
const invoke = (command, args) => `window.__ZEZODO__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`;

const withTimeout = (promise, ms, what) => Promise.race([
  promise,
  new Promise((_, reject) => setTimeout(() => reject(new Error(`${what} within ${ms} ms`)), ms)),
]);

test('import links reach the host: at start, and from a second launch that exits at once', async () => {
  const app = await startApp({ frontendDir: fixture, args: ['zezodo://import/Ab-12-Cd'] });
  try {
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'webImport'),
      { code: 'Ab12Cd', type: 'webImport' });

    const second = spawnSync(app.executable, ['zezodo://import/x9Y8z7'], {
      env: app.env, timeout: 20000, encoding: 'utf8',
    });
    assert.equal(second.status, 0, second.stderr);
    await app.host.waitFor((m) => m.type === 'webImport' && m.code === 'x9Y8z7');

    // Links of other forms are ignored.
    spawnSync(app.executable, ['zezodo://import/abc', 'zezodo://open/Ab12Cd'], { env: app.env, timeout: 20000 });
    spawnSync(app.executable, ['zezodo://import/Qw12Er'], { env: app.env, timeout: 20000 });
    await app.host.waitFor((m) => m.code === 'Qw12Er');
    assert.deepEqual(app.host.received.filter((m) => m.type === 'webImport').map((m) => m.code),
      ['Ab12Cd', 'x9Y8z7', 'Qw12Er']);
    assert.ok(app.running);
  } finally {
    await app.close();
  }
});

test('the host log collects the host\'s standard error', async () => {
  const app = await startApp({ frontendDir: fixture, host: 'shell', hostScript: 'echo "started $ZEZODO_STUDIO_VERSION" >&2; cat >/dev/null' });
  try {
    const log = join(app.home, '.local', 'state', 'ri.zorevo.desktop', 'host.log');
    for (let i = 0; i < 100 && !(existsSync(log) && readFileSync(log, 'utf8')); i += 1) {
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.equal(readFileSync(log, 'utf8'), 'started 2.0.20\n');
  } finally {
    await app.close();
  }
});

test('quit_now exits with code 0 and kills a host that never reads, without hanging', async () => {
  const app = await startApp({
    frontendDir: fixture, host: 'shell', hostScript: 'trap "" TERM HUP; echo $$ > host.pid; exec sleep 600',
  });
  try {
    // More than the pipe holds: the writes wait on the host, the event loop does not.
    await app.page.eval(`(() => {
      const big = 'x'.repeat(100000);
      window.pendingSends = [1, 2, 3, 4, 5].map(() => ${invoke('host_send', { msg: '' })}.catch(() => 0));
      for (let i = 0; i < 5; i += 1) window.__ZEZODO__.invoke('host_send', { msg: big }).catch(() => 0);
      return true;
    })()`);
    assert.equal(await app.page.eval('1 + 1'), 2);
    await app.page.eval(`${invoke('quit_now', {})}.catch(() => 0)`).catch(() => {});
    const { code } = await withTimeout(app.exited, 10000, 'the application did not exit');
    assert.equal(code, 0);
    const pid = Number(readFileSync(join(app.dir, 'host.pid'), 'utf8'));
    let alive = true;
    for (let i = 0; i < 50 && alive; i += 1) {
      try { process.kill(pid, 0); await new Promise((r) => setTimeout(r, 50)); } catch { alive = false; }
    }
    // A killed child that nobody reaps stays a zombie: gone as a running process either way.
    const state = alive ? readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1][0] : 'gone';
    assert.ok(state === 'gone' || state === 'Z', `host still running (${state})`);
  } finally {
    await app.close();
  }
});

test('what the page stores survives a restart, and relaunch starts a new instance', async () => {
  const home = mkdtempSync(join(tmpdir(), 'zr-home-'));
  const first = await startApp({ frontendDir: fixture, home });
  try {
    await first.page.eval("localStorage.setItem('zezodo.layout', JSON.stringify({ side: true }))");
    await first.page.eval(`${invoke('quit_now', {})}.catch(() => 0)`).catch(() => {});
    assert.equal((await withTimeout(first.exited, 10000, 'no exit')).code, 0);
  } finally {
    await first.close();
  }

  const second = await startApp({ frontendDir: fixture, home });
  try {
    assert.equal(await second.page.eval("localStorage.getItem('zezodo.layout')"), '{"side":true}');
    second.page.eval("window.__ZEZODO__.process.relaunch().catch(() => 0)").catch(() => {});
    assert.equal((await withTimeout(second.exited, 10000, 'no exit on relaunch')).code, 0);
    // The new instance runs the same executable and takes over the page.
    let pid = '';
    for (let i = 0; i < 100 && !pid; i += 1) {
      pid = spawnSync('pgrep', ['-f', '-x', second.executable], { encoding: 'utf8' }).stdout.trim();
      if (!pid) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(pid, 'no relaunched instance');
    for (const p of pid.split('\n')) process.kill(Number(p), 'SIGKILL');
  } finally {
    await second.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test('a window whose pages are missing says so and stays up for the dialog instead of vanishing', async () => {
  const empty = mkdtempSync(join(tmpdir(), 'zr-nopages-'));
  const app = await startApp({ frontendDir: empty });
  try {
    const end = Date.now() + 30000;
    while (!app.output.includes('Страница приложения не загрузилась') && Date.now() < end) {
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.match(app.output, /Страница приложения не загрузилась .*Переустановите приложение/);
    assert.ok(app.running, 'the dialog holds the application until it is read');
  } finally {
    await app.close();
    rmSync(empty, { recursive: true, force: true });
  }
});
