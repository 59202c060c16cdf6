// A task in the application with the real host and a scripted model server: the chat shows the
// streamed answer's step and final answer, the file is on disk, and the stored conversation
// shows the same after the chat is loaded again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { buildDir, modelServer } from './model-server.mjs';

const frontendDir = process.env.ZR_E2E_FRONTEND_DIR || undefined;

// Each direct child of the feed as "class: text", a step group by its header.
const feedExpr = `[...document.getElementById('log').children].map((c) =>
  c.className + ': ' + (c.querySelector(':scope > .grp-head') || c).textContent.slice(0, 80))`;

test('a task typed in the chat is carried out by the model and restores the same', async () => {
  const page = '<!doctype html>\n<h1>Привет</h1>\n';
  const server = await modelServer({
    replies: [
      { content: ['Создаю ', 'страницу'], calls: [{ name: 'write_file', arguments: { path: 'index.html', content: page } }] },
      { content: ['Готово: **index.html** ', 'создан.'], usage: { prompt_tokens: 500, completion_tokens: 20 } },
    ],
  });
  const app = await startApp({ host: 'real', buildDir, frontendDir, env: { ZEZODO_MODEL_URL: server.url } });
  try {
    await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
    await app.chat.waitFor(`document.getElementById('ddMode').textContent.includes('Спрашивать')`, 20000);
    // Files are written without asking from here on (Shift+Tab in the composer).
    await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
    await app.page.key({ key: 'Tab', code: 'Tab', modifiers: ['Shift'] });
    const settings = join(app.home, '.local', 'share', 'ri.zorevo.desktop', 'settings.json');
    await app.chat.waitFor(`document.getElementById('ddMode').textContent.includes('Принимать правки')`);
    for (let i = 0; i < 100; i += 1) {
      try {
        if (JSON.parse(readFileSync(settings, 'utf8')).permissionMode === 'acceptEdits') break;
      } catch { /* not written yet */ }
      await new Promise((r) => setTimeout(r, 50));
    }

    await app.page.type('Сделай страницу приветствия');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    const final = await app.chat.waitFor(`document.querySelector('#log .k-final')?.textContent`, 30000);
    assert.equal(final, 'Готово: index.html создан.');
    const steps = await app.chat.eval(`[...document.querySelectorAll('.step')].map((s) =>
      [s.className, s.querySelector('.step-label').textContent, s.querySelector('.step-stats').textContent])`);
    assert.deepEqual(steps, [['step ok', 'Создал index.html', '+2 −0']]);
    await app.chat.waitFor(`document.getElementById('status').hidden`);

    // The project folder was made for the first task and holds the file.
    const projects = readdirSync(join(app.home, 'Zezodo'));
    assert.equal(projects.length, 1);
    assert.equal(readFileSync(join(app.home, 'Zezodo', projects[0], 'index.html'), 'utf8'), page);

    const live = await app.chat.eval(feedExpr);
    assert.deepEqual(live.map((line) => line.split(':')[0]),
      ['msg k-user', 'msg k-thought', 'grp', 'msg k-final', 'actions', 'files-card']);

    // Loaded again, the chat gets the stored conversation and shows it the same.
    await app.chat.eval(`(window.beforeReload = true, location.reload(), 1)`).catch(() => {});
    await app.chat.waitFor(`!window.beforeReload &&
      document.querySelector('#log .k-final')?.textContent === ${JSON.stringify(final)}`, 20000);
    assert.deepEqual(await app.chat.eval(feedExpr), live);
  } finally {
    await app.close();
    server.close();
  }
});

test('with no model server the message stays and the chat says how to connect one', async () => {
  const gone = await modelServer({});
  const url = gone.url;
  gone.close();
  const app = await startApp({ host: 'real', buildDir, frontendDir, env: { ZEZODO_MODEL_URL: url } });
  try {
    await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
    await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
    await app.page.type('Сделай сайт');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    const error = await app.chat.waitFor(`document.querySelector('#log .k-error')?.textContent`, 30000);
    assert.match(error, /ZEZODO_MODEL_URL/);
    assert.equal(await app.chat.eval(`document.querySelector('#log .k-user').textContent`), 'Сделай сайт');
    await app.chat.waitFor(`document.getElementById('status').hidden`);
  } finally {
    await app.close();
  }
});
