// Start-up and idle memory of the whole application against the least page the same window and
// engine can show: a page that tells the host it is ready through the bridge as soon as it runs
// (tests/e2e/fixtures/ready-page). Run: node bench/startup.bench.mjs [runs=5] (see README.md).
//
// Start-up: from starting the executable to the host's receiving the page's first `shell.ready`
// (the median of the runs, the two kinds taking turns). Memory: the resident memory of every
// process of the application (the shell, the web engine's helpers, the host) once it has settled;
// the scripted host of the start-up runs is a test program and not counted, so the application's
// figure comes from runs with the real host.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { startApp } from '../tests/e2e/harness.mjs';
import { reportRow } from './report.mjs';

const runs = Number(process.argv[2] || 5);
const here = import.meta.dirname ?? new URL('.', import.meta.url).pathname;
const emptyPage = join(here, '..', 'tests', 'e2e', 'fixtures', 'ready-page');
const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function field(text, name) {
  const m = text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'));
  return m ? Number(m[1]) * 1024 : 0;
}

// Resident bytes of the processes in the application's process group, but for the test's
// scripted host.
function groupResident(pgid) {
  let total = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) !== pgid) continue;
      if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('scripted-host.mjs')) continue;
      total += field(readFileSync(`/proc/${entry}/status`, 'utf8'), 'VmRSS');
    } catch { /* gone meanwhile */ }
  }
  return total;
}

// Settled: the sum moved less than 1 % over the last two seconds (at most 30 s).
async function settledResident(pgid) {
  const samples = [];
  const end = Date.now() + 30000;
  for (;;) {
    await sleep(500);
    samples.push(groupResident(pgid));
    if (samples.length >= 5) {
      const last = samples.slice(-5);
      if (Math.max(...last) - Math.min(...last) < 0.01 * Math.max(...last) || Date.now() > end) {
        return last[last.length - 1];
      }
    }
  }
}

async function startUp(options) {
  const started = performance.now();
  const app = await startApp({ buildDir, ...options });
  try {
    await app.host.waitFor((m) => m && m.type === 'shell.ready', 30000);
    const at = app.host.receivedAt[app.host.received.findIndex((m) => m && m.type === 'shell.ready')];
    // The page's own scripts have all run at DOMContentLoaded; its clock is the wall clock too.
    await app.page.waitFor("performance.getEntriesByType('navigation')[0]?.domContentLoadedEventEnd > 0", 30000);
    const loaded = await app.page.eval(
      "performance.timeOrigin + performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd");
    return {
      ms: at - started,
      scripts: loaded - (performance.timeOrigin + started),
      resident: options.frontendDir ? await settledResident(app.pid) : 0,
    };
  } finally {
    await app.close();
  }
}

async function idleResident() {
  const app = await startApp({ buildDir, host: 'real' });
  try {
    await app.page.waitFor("document.querySelector('#app') !== null", 30000);
    return await settledResident(app.pid);
  } finally {
    await app.close();
  }
}

const empty = { ms: [], scripts: [], resident: [] };
const full = { ms: [], scripts: [], resident: [] };
await startUp({}); // a first start fills the system's caches for both kinds
for (let i = 0; i < runs; i += 1) {
  const e = await startUp({ frontendDir: emptyPage });
  empty.ms.push(e.ms);
  empty.scripts.push(e.scripts);
  empty.resident.push(e.resident);
  const f = await startUp({});
  full.ms.push(f.ms);
  full.scripts.push(f.scripts);
  full.resident.push(await idleResident());
}

const mib = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;
const startMs = median(full.ms);
const emptyMs = median(empty.ms);
reportRow({
  name: 'start → first shell.ready', figure: `${startMs.toFixed(0)} ms`,
  baseline: `${emptyMs.toFixed(0)} ms (empty page)`, ratio: startMs / emptyMs, goal: 1.3,
  higherIsBetter: false,
});
// Not a goal, shown so the first row is read right: the window announces itself before its
// modules run (boot.js), and this is when they all have.
reportRow({
  name: "start → the page's scripts have run (DOMContentLoaded)",
  figure: `${median(full.scripts).toFixed(0)} ms`,
  baseline: `${median(empty.scripts).toFixed(0)} ms (empty page)`,
  ratio: median(full.scripts) / median(empty.scripts), higherIsBetter: false,
});
const idle = median(full.resident);
const emptyIdle = median(empty.resident);
reportRow({
  name: 'idle memory, all processes', figure: mib(idle), baseline: `${mib(emptyIdle)} (empty page)`,
  ratio: idle / emptyIdle, goal: 1.4, higherIsBetter: false,
});
