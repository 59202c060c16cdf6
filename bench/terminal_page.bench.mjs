// Terminal throughput as the page sees it: `cat` of a large file in a terminal of the running
// application, bytes counted by a `pty` listener in the main page, against `cat` to /dev/null in
// the same terminal, and against a bare reader of a pseudo-terminal running the same `cat`.
// Run: node bench/terminal_page.bench.mjs [megabytes] (see README.md).
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from '../tests/e2e/harness.mjs';
import { reportRow } from './report.mjs';

const megabytes = Number(process.argv[2] || 50);
const here = import.meta.dirname ?? new URL('.', import.meta.url).pathname;
const fixture = join(here, '..', 'tests', 'e2e', 'fixtures', 'bridge-page');
const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;

// `cat` of the file in a pseudo-terminal of its own, read 8192 bytes at a time until it ends.
function bareReader(path) {
  const script = `
import os, pty, sys, time
start = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    os.execvp('cat', ['cat', sys.argv[1]])
total = 0
while True:
    try:
        chunk = os.read(fd, 8192)
    except OSError:
        break
    if not chunk:
        break
    total += len(chunk)
os.waitpid(pid, 0)
print(total, time.monotonic() - start)
`;
  const [bytes, seconds] = execFileSync('python3', ['-c', script, path], { encoding: 'utf8' }).trim().split(' ');
  return { bytes: Number(bytes), seconds: Number(seconds) };
}

const app = await startApp({ frontendDir: fixture, buildDir, env: { SHELL: '/bin/sh' } });
try {
  const file = join(app.home, 'big.txt');
  const line = '0123456789 abcdefghijklmnopqrstuvwxyz ЁЖИКВТУМАНЕ ёжиквтумане\n';
  const lineBytes = Buffer.byteLength(line);
  writeFileSync(file, line.repeat(Math.ceil((megabytes * 1048576) / lineBytes)));

  await app.page.eval(`(async () => {
    window.bench = { bytes: 0, events: 0, tail: '', marker: null, done: null };
    await window.__ZEZODO__.listen('pty', (e) => {
      if (!e.payload.data) return;
      const raw = atob(e.payload.data);
      const b = window.bench;
      b.bytes += raw.length;
      b.events += 1;
      b.tail = (b.tail + raw).slice(-64);
      if (b.marker && b.tail.includes(b.marker)) { b.done = performance.now(); b.marker = null; }
    });
    return true;
  })()`);
  const id = await app.page.eval("window.__ZEZODO__.invoke('pty_open', { cwd: '', cols: 120, rows: 40 })");
  await new Promise((r) => setTimeout(r, 500));

  const run = async (command, marker) => app.page.eval(`(async () => {
    const b = window.bench;
    Object.assign(b, { bytes: 0, events: 0, tail: '', marker: ${JSON.stringify(marker)}, done: null });
    const start = performance.now();
    await window.__ZEZODO__.invoke('pty_write', { id: ${id}, data: ${JSON.stringify(command)} });
    while (b.done === null) await new Promise((r) => setTimeout(r, 20));
    return { seconds: (b.done - start) / 1000, bytes: b.bytes, events: b.events };
  })()`);
  const shown = await run(`cat '${file}'; echo MARK''ONE\n`, 'MARKONE');
  const discarded = await run(`cat '${file}' > /dev/null; echo MARK''TWO\n`, 'MARKTWO');
  const mb = (n) => (n / 1e6).toFixed(1);
  console.log(`file of ${mb(megabytes * 1048576)} MB`);
  console.log(`  to the page listener: ${shown.seconds.toFixed(3)} s, ${mb(shown.bytes / shown.seconds)} MB/s, `
    + `${shown.bytes} bytes in ${shown.events} events`);
  console.log(`  to /dev/null: ${discarded.seconds.toFixed(3)} s, ${mb((megabytes * 1048576) / discarded.seconds)} MB/s`);
  const bare = bareReader(file);
  console.log(`  bare pseudo-terminal reader: ${bare.seconds.toFixed(3)} s, ${mb(bare.bytes / bare.seconds)} MB/s`);
  reportRow({
    name: `\`cat\` of ${mb(megabytes * 1048576)} MB: terminal output into the page listener`,
    figure: `${mb(shown.bytes / shown.seconds)} MB/s (${shown.events} events)`,
    baseline: `${mb(bare.bytes / bare.seconds)} MB/s (bare pseudo-terminal reader)`,
    ratio: (shown.bytes / shown.seconds) / (bare.bytes / bare.seconds),
    goal: 0.7,
  });
} finally {
  await app.close();
}
