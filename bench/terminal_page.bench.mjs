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
  // The machine's pace moves from run to run, the bare reader's most: each side runs five
  // times, interleaved with the other, and gives its median run.
  const mb = (n) => (n / 1e6).toFixed(1);
  const rate = (r) => r.bytes / r.seconds;
  const median = (runs) => runs.toSorted((a, b) => rate(a) - rate(b))[runs.length >> 1];
  const pageRuns = [];
  const bareRuns = [];
  for (let round = 1; round <= 5; round++) {
    const page = await run(`cat '${file}'; echo MARK''${round}X\n`, `MARK${round}X`);
    const reader = bareReader(file);
    console.log(`round ${round}: page listener ${mb(rate(page))} MB/s (${page.bytes} bytes in ${page.events} events), `
      + `bare reader ${mb(rate(reader))} MB/s`);
    pageRuns.push(page);
    bareRuns.push(reader);
  }
  const shown = median(pageRuns);
  const bare = median(bareRuns);
  const discarded = await run(`cat '${file}' > /dev/null; echo MARK''DEV\n`, 'MARKDEV');
  console.log(`file of ${mb(megabytes * 1048576)} MB; to /dev/null in the same terminal: `
    + `${mb((megabytes * 1048576) / discarded.seconds)} MB/s`);
  reportRow({
    name: `\`cat\` of ${mb(megabytes * 1048576)} MB: terminal output into the page listener`,
    figure: `${mb(rate(shown))} MB/s (${shown.events} events)`,
    baseline: `${mb(rate(bare))} MB/s (bare pseudo-terminal reader)`,
    ratio: rate(shown) / rate(bare),
    goal: 0.7,
  });
} finally {
  await app.close();
}
