// The preview server's log in the window under a flood: a real `npm run dev` stand-in prints
// megabytes at once while the Terminal view watches. Measured at the page: how long until the
// last line shows, the longest gap between animation frames and the long tasks meanwhile, and
// how much a fresh watcher gets (the host keeps the newest 256 KB).
// Run: node bench/server_log_page.bench.mjs [megabytes=8] (see README.md).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageHost, startWithRealHost } from '../tests/e2e/pane-helpers.mjs';

const megabytes = Number(process.argv[2] || 8);
const app = await startWithRealHost();
try {
  const site = join(app.home, 'Zezodo', 'flood');
  mkdirSync(site, { recursive: true });
  writeFileSync(join(site, 'package.json'), JSON.stringify({ name: 'flood', scripts: { dev: 'node server.js' } }));
  writeFileSync(join(site, 'server.js'), `
const line = '\\x1b[32m[vite]\\x1b[0m hmr update /src/components/Каталог.jsx <b>ok</b> ' + 'x'.repeat(40) + '\\n';
const total = ${megabytes} * 1048576;
let written = 0;
function more() {
  while (written < total) {
    written += Buffer.byteLength(line);
    if (!process.stdout.write(line)) return process.stdout.once('drain', more);
  }
  process.stdout.write('КОНЕЦ-ПОТОКА\\n');
  require('http').createServer((q, r) => r.end('ok')).listen(Number(process.env.PORT), '127.0.0.1');
}
more();
`);
  await app.waitSent((m) => m.type === 'shell.ready', 15000);
  await pageHost(app, { type: 'shell.openProject', path: site });
  await app.page.waitFor(`import('./app/project.js').then((m) => m.currentProject() === ${JSON.stringify(site)})`, 15000);
  await app.page.click('#viewSeg [data-view="terminal"]');
  await app.waitSent((m) => m.type === 'shell.serverWatch' && m.on === true);
  await app.page.eval(`(async () => {
    const b = window.bench = { gaps: 0, long: [], logBytes: 0, resetBytes: 0, start: performance.now() };
    new PerformanceObserver((list) => { for (const e of list.getEntries()) b.long.push(e.duration); }).observe({ entryTypes: ['longtask'] });
    let last = performance.now();
    const frame = (t) => { b.gaps = Math.max(b.gaps, t - last); last = t; b.raf = requestAnimationFrame(frame); };
    b.raf = requestAnimationFrame(frame);
    await window.__ZEZODO__.listen('host', (e) => {
      const m = e.payload;
      if (m.type !== 'shell.serverLog' || typeof m.text !== 'string') return;
      if (m.reset) b.resetBytes = new TextEncoder().encode(m.text).length;
      else b.logBytes += m.text.length;
      if (!b.endAt && m.text.includes('КОНЕЦ-ПОТОКА')) b.endAt = performance.now();
    });
    return true;
  })()`);
  await pageHost(app, { type: 'preview' });
  // The starting preview takes the pane; the user comes back to the Terminal view to read the log.
  await app.waitSent((m) => m.type === 'shell.serverWatch' && m.on === false, 30000);
  await app.page.click('#viewSeg [data-view="terminal"]');
  await app.page.waitFor(`[...document.querySelectorAll('#ttabs .ttab')].some((t) => t.textContent.startsWith('Сервер'))`, 60000);
  await app.page.eval(`[...document.querySelectorAll('#ttabs .ttab')].find((t) => t.textContent.startsWith('Сервер')).click()`);
  await app.page.waitFor('bench.endAt > 0', 600000);
  const flood = JSON.parse(await app.page.eval(`(cancelAnimationFrame(bench.raf), JSON.stringify(bench))`));
  const reachedAfter = (flood.endAt - flood.start) / 1000;
  // The server answers once the flood is written, and the page takes the pane again: back in the
  // Terminal view, the last line shows.
  await app.page.waitFor(`document.getElementById('frame').src.startsWith('http://127.0.0.1:')`, 60000);
  await app.page.waitFor(`!document.querySelector('#viewSeg [data-view="terminal"]').classList.contains('on')`, 30000);
  await app.page.click('#viewSeg [data-view="terminal"]');
  const back = performance.now();
  await app.page.waitFor(`[...document.querySelectorAll('#terms .server-tab .xterm-rows > div')].some((r) => r.textContent.includes('КОНЕЦ-ПОТОКА'))`, 60000);
  const shownAfter = (performance.now() - back) / 1000;

  // A watcher that comes back gets only what the host keeps.
  await app.page.eval('(bench.resetBytes = 0, true)');
  await app.page.click('#viewSeg [data-view="code"]');
  await app.waitSent((m) => m.type === 'shell.serverWatch' && m.on === false);
  await app.page.click('#viewSeg [data-view="terminal"]');
  await app.page.waitFor('bench.resetBytes > 0', 30000);
  const again = JSON.parse(await app.page.eval('JSON.stringify(bench)'));
  const longest = flood.long.length ? Math.max(...flood.long) : 0;
  console.log(`log of ${megabytes} MB from a dev server`);
  console.log(`  last line at the page after ${reachedAfter.toFixed(1)} s; ${(flood.logBytes / 1048576).toFixed(1)} MB streamed to the page`);
  console.log(`  back in the Terminal view, last line on screen after ${shownAfter.toFixed(1)} s`);
  console.log(`  longest gap between frames ${flood.gaps.toFixed(0)} ms; ${flood.long.length} long tasks, longest ${longest.toFixed(0)} ms`);
  console.log(`  a returning watcher gets ${(again.resetBytes / 1024).toFixed(1)} KB`);
} finally {
  await app.close();
}
