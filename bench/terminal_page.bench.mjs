// Terminal throughput as the page sees it: `cat` of a large file in a terminal of the running
// application, bytes counted by a `pty` listener in the main page, against `cat` to /dev/null in
// the same terminal. Run: node bench/terminal_page.bench.mjs [megabytes] (see README.md).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from '../tests/e2e/harness.mjs';

const megabytes = Number(process.argv[2] || 50);
const here = import.meta.dirname ?? new URL('.', import.meta.url).pathname;
const fixture = join(here, '..', 'tests', 'e2e', 'fixtures', 'bridge-page');
const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;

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
} finally {
  await app.close();
}
