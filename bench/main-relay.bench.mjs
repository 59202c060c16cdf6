// On demand: node bench/main-relay.bench.mjs
// The window's share of two heavy moments, measured in the application's own engine with a
// probe for the chat frame: relaying a restore of 2,000 entries, and relaying 20,000 `delta`
// pieces of one answer. Reports wall time until the chat frame has everything, the renderer's
// main-thread task time (DevTools metrics) and the longest task seen (long-task entries > 50 ms).
import { startApp } from '../tests/e2e/harness.mjs';
import { buildDir, probePages } from '../tests/e2e/main-probe.mjs';

const watchLongTasks = `(() => {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.longTasks.push(e.duration);
  }).observe({ entryTypes: ['longtask'] });
  return 1;
})()`;

async function taskSeconds(app) {
  const { metrics } = await app.cdp.Performance.getMetrics();
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

async function measure(app, name, send, done) {
  await app.chat.eval('(window.got.length = 0, 1)');
  await app.page.eval('(window.longTasks.length = 0, 1)');
  const busyBefore = await taskSeconds(app);
  const start = performance.now();
  await send();
  await app.chat.waitFor(done, 120000);
  const wall = performance.now() - start;
  const busy = (await taskSeconds(app)) - busyBefore;
  const longest = await app.page.eval('Math.max(0, ...window.longTasks)');
  const count = await app.page.eval('window.longTasks.length');
  console.log(`${name}: ${wall} ms until the chat has it; main thread busy ${Math.round(busy * 1000)} ms; ` +
    `tasks over 50 ms: ${count}${count ? ` (longest ${Math.round(longest)} ms)` : ''}`);
}

const pages = probePages();
const app = await startApp({ frontendDir: pages.dir, buildDir });
try {
  await app.cdp.Performance.enable();
  await app.host.waitFor((m) => m.type === 'shell.apps');
  await app.chat.waitFor("document.readyState === 'complete'");
  await app.page.eval(watchLongTasks);

  const entries = [];
  for (let i = 0; i < 2000; i += 1) {
    const kinds = ['user', 'final', 'thought', 'tool', 'result'];
    entries.push({ kind: kinds[i % 5], text: `Запись ${i}: ${'текст ответа '.repeat(20)}`, ts: new Date(0).toISOString(), meta: {} });
  }
  const keyed = Object.fromEntries(entries.map((e, i) => [String(i), e]));
  await measure(app, 'restore, 2000 entries (list)', () => app.host.send({ type: 'restore', sid: 'b1', entries }),
    "window.got.some((g) => g.data.type === 'restore')");
  await measure(app, 'restore, 2000 entries (keyed object)', () => app.host.send({ type: 'restore', sid: 'b2', entries: keyed }),
    "window.got.some((g) => g.data.type === 'restore')");

  const pieces = 20000;
  await measure(app, `stream, ${pieces} delta pieces`, async () => {
    const lines = [];
    for (let i = 0; i < pieces; i += 1) lines.push(JSON.stringify({ type: 'delta', sid: 'b2', text: `слово${i} ` }));
    await app.host.sendRaw(lines.join('\n'));
  }, `window.got.length >= ${pieces}`);
} finally {
  await app.close();
  pages.remove();
}
