// On demand: node bench/relay.bench.mjs [small_lines=100000] [large_lines=40]
// Host lines into a page listener through the real reader and bridge, beside a bare web channel
// in the same engine (one signal per line, parsed once by the page). Needs the benchmarks built
// (-DZR_BUILD_BENCH=ON, target zr_bench_relay); runs under Xvfb when there is no display.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { reportRow } from './report.mjs';
import { repoRoot } from '../tests/e2e/harness.mjs';
import { startXServer } from '../tests/e2e/xserver.mjs';

const buildDir = process.env.ZR_E2E_BUILD_DIR || join(repoRoot, 'build');
const args = process.argv.slice(2);
const xvfb = process.env.DISPLAY ? null : await startXServer();
try {
  const env = { ...(xvfb ? xvfb.env : process.env), QTWEBENGINE_DISABLE_SANDBOX: '1' };
  const output = await new Promise((resolve, reject) => {
    const child = spawn(join(buildDir, 'bin', 'zr_bench_relay'), args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (d) => { text += d; });
    child.on('exit', (code) => (code === 0 ? resolve(text) : reject(new Error(`zr_bench_relay: exit ${code}`))));
  });
  for (const line of output.split('\n').filter(Boolean)) {
    const r = JSON.parse(line);
    const rate = (s) => `${(r.bytes / s / 1e6).toFixed(1)} MB/s, ${Math.round(r.lines / s)} lines/s`;
    const what = r.case === 'small' ? `${r.lines} small lines` : `${r.lines} lines of 1 MB`;
    reportRow({
      name: `${what}: relay into a page listener`,
      figure: rate(r.relaySeconds),
      baseline: `${rate(r.bareSeconds)} (bare channel)`,
      ratio: r.bareSeconds / r.relaySeconds,
      goal: r.case === 'small' ? 1.0 : 0.9,
    });
  }
} finally {
  if (xvfb) xvfb.stop();
}
