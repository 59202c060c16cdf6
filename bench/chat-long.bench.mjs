// On demand: node bench/chat-long.bench.mjs [entries=10000]
// A long conversation in the application's own engine. With the real host and a stored (sealed)
// conversation of mixed entries: the time from the click on its row in the side bar until its
// last entries are drawn with the feed at its end, beside a conversation of 100 entries opened
// the same way; then the longest task while the user wheels back to its first entry. With the
// scripted host: the longest task while 20,000 pieces of one answer stream, beside 2,000 pieces,
// and the heap after forty code-heavy answers streamed and replaced, beside after five.
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startApp } from '../tests/e2e/harness.mjs';
import { clickAt, rowWith } from '../tests/e2e/sidebar-helpers.mjs';
import { reportRow } from './report.mjs';

const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;
const frontendDir = process.env.ZR_E2E_FRONTEND_DIR || undefined;
const COUNT = Number(process.argv[2]) || 10000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const toHost = (app, msg) => app.page.eval(`window.__ZEZODO__.invoke('host_send', { msg: ${JSON.stringify(msg)} }).then(() => true)`);

function entries(count, tag) {
  const out = [];
  const ts = new Date(Date.now() - 86400000).toISOString();
  const answer = (i) => `Готово, шаг ${i}. **Главное:** страница собрана, см. \`src/app.js\` и https://example.com/docs.\n\n` +
    '- первый пункт\n- второй пункт\n\n```js\nconst total = items.reduce((a, b) => a + b, 0);\nexport default total;\n```\n\n## Дальше\nПроверьте форму.';
  for (let i = 0; out.length < count; i += 1) {
    out.push({ kind: 'user', text: `${tag} ${i}: поправь шапку и добавь форму`, ts, meta: {} });
    out.push({ kind: 'thought', text: `Смотрю файлы проекта (${i}).`, ts });
    out.push({ kind: 'tool', text: '', ts, meta: { tool: 'read_file', args: { path: `src/page${i}.js` } } });
    out.push({ kind: 'result', text: 'содержимое файла', ts, meta: { ok: true } });
    out.push({ kind: 'tool', text: '', ts, meta: { tool: 'edit_file', args: { path: `src/page${i}.js` } } });
    out.push({ kind: 'result', text: 'готово', ts, meta: { ok: true, stats: { added: 5, removed: 2 }, diff: '+a\n-b' } });
    if (i % 5 === 0) out.push({ kind: 'approval', text: 'Разрешено', ts, meta: { tool: 'run_command', action: 'npm test' } });
    out.push({ kind: 'final', text: answer(i), ts });
    out.push({ kind: 'note', text: 'Изменения сохранены', ts });
  }
  return out.slice(0, count);
}

const conversation = (id, title, list) => ({
  id, title, kind: '', kindOpts: null, createdAt: new Date(0).toISOString(), updatedAt: new Date().toISOString(), entries: list,
});

// Long tasks of the chat frame, and what a restore costs until drawn.
const WATCH = `(() => {
  window.bench = { longTasks: [], own: [], restoreAt: 0, drawnAt: 0, count: -1 };
  // "self" is the chat's own work; the window's relay shows as "same-origin-ancestor".
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      bench.longTasks.push(e.duration);
      if (e.name === 'self') bench.own.push(e.duration);
    }
  }).observe({ entryTypes: ['longtask'] });
  addEventListener('message', (e) => {
    if (!e.data || e.data.type !== 'restore') return;
    bench.restoreAt = e.timeStamp;
    bench.count = e.data.entries.length;
    requestAnimationFrame(() => setTimeout(() => (bench.drawnAt = performance.now()), 0));
  });
  return 1;
})()`;

const AT_END = `(() => { const f = document.getElementById('log'); return f.scrollHeight - f.scrollTop - f.clientHeight < 2; })()`;

async function open(app, title, last) {
  await app.chat.eval('(bench.drawnAt = 0, bench.longTasks.length = 0, 1)');
  // Every time in the chat frame's own monotonic clock: the machine's wall clock may jump.
  await app.page.eval(`(window.pressedAt = 0, document.addEventListener('pointerdown', () => (window.pressedAt = document.getElementById('chat').contentWindow.performance.now()), { capture: true, once: true }), 1)`);
  await clickAt(app, rowWith(title));
  await app.chat.waitFor('bench.drawnAt > 0', 60000);
  const pressed = await app.page.eval('window.pressedAt');
  const got = await app.chat.eval('({ restoreAt: bench.restoreAt, drawnAt: bench.drawnAt })');
  const shown = last === null || await app.chat.eval(`[...document.querySelectorAll('#log .k-user')].at(-1)?.textContent === ${JSON.stringify(last)}`);
  if (!shown) throw new Error(`${title}: the last user entry is not drawn`);
  await app.chat.waitFor(AT_END, 5000);
  return { relay: got.restoreAt - pressed, drawn: got.drawnAt - pressed };
}

// Wheels back towards the first entry as a user would, a notch at a time, for at most `most`
// notches; gives the entries drawn by then.
async function scrollBack(app, first, most = 80) {
  await app.chat.eval('(bench.longTasks.length = 0, 1)');
  const box = await app.page.eval(`(() => { const r = document.getElementById('chat').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  const end = Date.now() + 300000;
  let notches = 0;
  while (notches < most && !(await app.chat.eval(`document.querySelector('#log .k-user')?.textContent === ${JSON.stringify(first)} && document.getElementById('log').scrollTop === 0`))) {
    if (Date.now() > end) throw new Error('the first entry never came');
    await app.cdp.Input.dispatchMouseEvent({ type: 'mouseWheel', x: box.x, y: box.y, deltaX: 0, deltaY: -1200 });
    notches += 1;
    await sleep(30);
  }
  const tasks = await app.chat.eval('bench.longTasks');
  const turns = await app.chat.eval(`document.querySelectorAll('#log .k-user').length`);
  return { notches, turns, longest: Math.max(0, ...tasks), count: tasks.length };
}

async function storedConversations() {
  const home = mkdtempSync(join(tmpdir(), 'zr-long-'));
  const root = join(home, 'Zezodo', 'Длинная');
  mkdirSync(root, { recursive: true });
  const start = () => startApp({ host: 'real', home, buildDir, frontendDir });
  // A first run registers the project and stores a conversation, which names its folder.
  let app = await start();
  try {
    await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
    await app.page.waitFor('!!window.__ZEZODO__', 20000);
    await toHost(app, { type: 'shell.openProject', path: root });
    await app.chat.waitFor(`document.querySelector('#wsRow .ws-chip')?.textContent === 'Длинная'`, 15000);
    await toHost(app, { type: 'rename', title: 'Пустая' });
    await app.page.waitFor(`!!${rowWith('Пустая')}`, 15000);
  } finally {
    await app.close();
  }
  const folder = join(home, '.local', 'share', 'ri.zorevo.desktop', 'conversations');
  const project = readdirSync(folder)[0];
  const long = entries(COUNT, 'Длинная');
  const short = entries(100, 'Короткая');
  writeFileSync(join(folder, project, 'clong.json'), JSON.stringify(conversation('clong', 'Длинная беседа', long)));
  writeFileSync(join(folder, project, 'cshort.json'), JSON.stringify(conversation('cshort', 'Короткая беседа', short)));
  // The second run seals them as it reads them; the third reads them sealed.
  for (let run = 0; run < 2; run += 1) {
    app = await start();
    try {
      await app.page.waitFor(`!!${rowWith('Длинная беседа')}`, 60000);
    } finally {
      if (run === 0) await app.close();
    }
  }
  await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
  await app.chat.eval(WATCH);
  const lastUser = (list) => list.filter((e) => e.kind === 'user').at(-1).text;
  const firstUser = (list) => list.find((e) => e.kind === 'user').text;
  try {
    // Each is opened from another one, as a user switches.
    await open(app, 'Пустая', null);
    const shortOpen = await open(app, 'Короткая беседа', lastUser(short));
    const shortScroll = await scrollBack(app, firstUser(short));
    await open(app, 'Пустая', null);
    const longOpen = await open(app, 'Длинная беседа', lastUser(long));
    const longScroll = await scrollBack(app, firstUser(long));
    return { shortOpen, longOpen, shortScroll, longScroll };
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
}

const PIECES = ['Абзац о проекте, ', 'в котором **жирный** текст ', 'и `код`.\n\n', '- пункт списка\n',
  '- ещё пункт https://example.com/a\n\n', '```js\nconst a = 1;\n', 'function f(x) { return x * 2; }\n', '```\n\n',
  '| a | b |\n|---|---|\n| 1 | 2 |\n\n', '> цитата\n\n', '## Заголовок\n'];

async function stream(app, pieces, mark) {
  await app.chat.eval('(bench.longTasks.length = 0, bench.own.length = 0, 1)');
  for (let i = 0; i < pieces; i += 1) app.host.send({ type: 'delta', text: PIECES[i % PIECES.length] });
  await app.host.send({ type: 'title', text: mark });
  await app.chat.waitFor(`document.getElementById('title').textContent === ${JSON.stringify(mark)}`, 300000);
  // Caught up when two frames in a row leave the answer's last part in place (reading the
  // whole answer's text would itself be a long task).
  await app.chat.eval(`new Promise((resolve) => {
    let last = null;
    const look = () => {
      const body = document.querySelector('#log .live .md');
      const now = body ? body.lastElementChild : null;
      if (now === last) resolve();
      else requestAnimationFrame(() => requestAnimationFrame(look));
      last = now;
    };
    look();
  })`);
  return { all: Math.max(0, ...(await app.chat.eval('bench.longTasks'))), own: Math.max(0, ...(await app.chat.eval('bench.own'))) };
}

async function heap(app) {
  await app.cdp.HeapProfiler.collectGarbage();
  return (await app.cdp.Runtime.getHeapUsage()).usedSize;
}

async function streaming() {
  const app = await startApp({ buildDir, frontendDir });
  try {
    await app.host.waitFor((m) => m.type === 'shell.ready', 20000);
    await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
    await app.chat.eval(WATCH);
    await app.host.send({ type: 'reset' });
    await app.host.send({ type: 'busy', on: true });
    const short = await stream(app, 2000, 'короткий');
    await app.host.send({ type: 'reset' });
    const long = await stream(app, 20000, 'длинный');
    // Answers streamed and replaced by a short note, again and again, in one conversation.
    await app.host.send({ type: 'reset' });
    const rounds = async (from, to) => {
      for (let round = from; round < to; round += 1) {
        await stream(app, 600, `ответ ${round}`);
        await app.host.send({ type: 'note', text: `ответ ${round} заменён` });
      }
      await app.chat.waitFor(`document.getElementById('log').textContent.includes('ответ ${to - 1} заменён')`);
      return heap(app);
    };
    const after5 = await rounds(0, 5);
    const after40 = await rounds(5, 40);
    return { short, long, after5, after40 };
  } finally {
    await app.close();
  }
}

const ms = (v) => `${Math.round(v)} ms`;
const mb = (v) => `${(v / 1048576).toFixed(1)} MB`;
console.log('| Figure | Result | Baseline | Ratio | Goal | Met |\n|---|---|---|---|---|---|');
const stored = await storedConversations();
reportRow({ name: `${COUNT} entries: click in the side bar to the chat having \`restore\``, figure: ms(stored.longOpen.relay),
  baseline: `${ms(stored.shortOpen.relay)} (100 entries)`, ratio: stored.longOpen.relay / stored.shortOpen.relay, higherIsBetter: false });
reportRow({ name: `${COUNT} entries: click to the last entries drawn, feed at its end (goal 1000 ms)`, figure: ms(stored.longOpen.drawn),
  baseline: `${ms(stored.shortOpen.drawn)} (100 entries)`, ratio: stored.longOpen.drawn / stored.shortOpen.drawn, higherIsBetter: false });
reportRow({ name: `${COUNT} entries: longest task wheeling back, at most 80 notches of 1200 px (goal 50 ms)`,
  figure: `${ms(stored.longScroll.longest)} (${stored.longScroll.count} over 50 ms; ${stored.longScroll.turns} turns drawn)`,
  baseline: `${ms(stored.shortScroll.longest)} (100 entries)`, ratio: stored.longScroll.longest / Math.max(1, stored.shortScroll.longest), higherIsBetter: false });
const streamed = await streaming();
reportRow({ name: '20,000 pieces of one answer: longest task (goal 50 ms)', figure: `${ms(streamed.long.all)} (the chat's own ${ms(streamed.long.own)})`,
  baseline: `${ms(streamed.short.all)} (2,000 pieces)`, ratio: streamed.long.all / Math.max(1, streamed.short.all), higherIsBetter: false });
reportRow({ name: 'heap after 40 streamed answers replaced in one conversation', figure: mb(streamed.after40),
  baseline: `${mb(streamed.after5)} (after 5)`, ratio: streamed.after40 / streamed.after5, goal: 1.1, higherIsBetter: false });
