// On demand: node bench/chat-render.bench.mjs
// The chat view's two heavy moments in the application's own engine, through the scripted host
// and the window: drawing a restore of 2,000 entries, and streaming 20,000 `delta` pieces into
// one answer. Reports the chat's own handling time, the time until the next frame is drawn, the
// renderer's main-thread busy time, and the tasks over 50 ms (long-task entries).
import { startApp } from '../tests/e2e/harness.mjs';

const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;
const frontendDir = process.env.ZR_E2E_FRONTEND_DIR || undefined;

const watch = `(() => {
  window.bench = { longTasks: [], t0: 0, handled: 0 };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) bench.longTasks.push({ ms: e.duration, where: e.name });
  }).observe({ entryTypes: ['longtask'] });
  // Listeners on the window run in the order they were added, so this one runs after the chat's
  // own handling of the message; the event's time stamp is when its dispatch began.
  addEventListener('message', (e) => {
    if (!e.data || e.data.type !== 'restore') return;
    bench.t0 = e.timeStamp;
    bench.handled = performance.now();
  });
  return 1;
})()`;

function entries(count) {
  const out = [];
  const answer = (i) => `Готово, шаг ${i}. **Главное:** страница собрана, см. \`src/app.js\` и https://example.com/docs.\n\n` +
    '- первый пункт\n- второй пункт\n\n```js\nconst total = items.reduce((a, b) => a + b, 0);\n```';
  for (let i = 0; out.length < count; i += 1) {
    out.push({ kind: 'user', text: `Задача ${i}: поправь шапку и добавь форму`, ts: new Date(0).toISOString(), meta: {} });
    out.push({ kind: 'thought', text: `Смотрю файлы проекта (${i}).` });
    out.push({ kind: 'tool', text: '', meta: { tool: 'read_file', args: { path: `src/page${i}.js` } } });
    out.push({ kind: 'result', text: 'содержимое файла', meta: { ok: true } });
    out.push({ kind: 'tool', text: '', meta: { tool: 'edit_file', args: { path: `src/page${i}.js` } } });
    out.push({ kind: 'result', text: 'готово', meta: { ok: true, stats: { added: 5, removed: 2 }, diff: '+a\n-b' } });
    out.push({ kind: 'final', text: answer(i), ts: new Date(0).toISOString() });
    out.push({ kind: 'note', text: 'Изменения сохранены' });
  }
  return out.slice(0, count);
}

const PIECES = ['Абзац о проекте, ', 'в котором **жирный** текст ', 'и `код`.\n\n', '- пункт списка\n',
  '- ещё пункт https://example.com/a\n\n', '```js\nconst a = 1;\n', 'function f(x) { return x * 2; }\n', '```\n\n',
  '| a | b |\n|---|---|\n| 1 | 2 |\n\n', '> цитата\n\n', '## Заголовок\n'];

async function taskSeconds(app) {
  const { metrics } = await app.cdp.Performance.getMetrics();
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

// Long tasks by where they ran: "self" is the chat's own work; the window's work shows as
// "same-origin-ancestor".
function fmt(tasks) {
  const by = new Map();
  for (const t of tasks) by.set(t.where, [...(by.get(t.where) || []), t.ms]);
  if (!by.size) return 'none';
  return [...by].map(([where, ms]) => `${where} ${ms.length} (longest ${Math.round(Math.max(...ms))} ms)`).join(', ');
}

const app = await startApp({ buildDir, frontendDir });
try {
  await app.cdp.Performance.enable();
  await app.host.waitFor((m) => m.type === 'shell.ready', 20000);
  await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
  await app.chat.eval(watch);
  await app.host.send({ type: 'note', text: 'разогрев' });
  await app.chat.waitFor(`document.getElementById('log').textContent.includes('разогрев')`);

  // Restore of 2,000 entries.
  let busy = await taskSeconds(app);
  await app.chat.eval('(bench.longTasks.length = 0, 1)');
  await app.host.send({ type: 'restore', sid: 'bench', title: 'Замер', entries: entries(2000), busy: false });
  await app.chat.waitFor('bench.handled > 0', 60000);
  const drawn = await app.chat.eval('new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()), 0)))');
  const restore = await app.chat.eval('({ handled: bench.handled - bench.t0, tasks: bench.longTasks })');
  console.log(`restore of 2,000 entries: handled in ${Math.round(restore.handled)} ms, drawn after ` +
    `${Math.round(drawn - (await app.chat.eval('bench.t0')))} ms; main thread busy ` +
    `${Math.round(((await taskSeconds(app)) - busy) * 1000)} ms; tasks over 50 ms: ${fmt(restore.tasks)}`);

  // 20,000 pieces of one answer.
  await app.host.send({ type: 'reset' });
  await app.host.send({ type: 'busy', on: true });
  await app.host.send({ type: 'title', text: 'поток' });
  await app.chat.waitFor(`document.getElementById('title').textContent === 'поток'`);
  let expected = '';
  for (let i = 0; i < 20000; i += 1) expected += PIECES[i % PIECES.length];
  await app.chat.eval('(bench.longTasks.length = 0, 1)');
  busy = await taskSeconds(app);
  const start = performance.now();
  for (let i = 0; i < 20000; i += 1) app.host.send({ type: 'delta', text: PIECES[i % PIECES.length] });
  await app.host.send({ type: 'title', text: 'конец потока' });
  await app.chat.waitFor(`document.getElementById('title').textContent === 'конец потока'`, 300000);
  const received = performance.now() - start;
  // The answer has caught up when two frames in a row leave it unchanged.
  await app.chat.eval(`new Promise((resolve) => {
    let last = '';
    const look = () => {
      const text = document.querySelector('#log .live').textContent;
      if (text === last) resolve();
      else requestAnimationFrame(() => requestAnimationFrame(look));
      last = text;
    };
    look();
  })`);
  const wall = performance.now() - start;
  const shown = await app.chat.eval(`document.querySelector('#log .live').textContent.length`);
  const tasks = await app.chat.eval('bench.longTasks');
  console.log(`stream of 20,000 pieces (${expected.length} characters, ${shown} shown after rendering): all received ` +
    `after ${received} ms, all shown after ${wall} ms; main thread busy ${Math.round(((await taskSeconds(app)) - busy) * 1000)} ms; tasks over 50 ms: ${fmt(tasks)}`);
} finally {
  await app.close();
}
