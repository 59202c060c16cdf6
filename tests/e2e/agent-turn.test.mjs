// A task in the application with the real host and a scripted model server: the chat shows the
// streamed answer's step and final answer, the file is on disk, and the stored conversation
// shows the same after the chat is loaded again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { acceptEdits, buildDir, frontendDir, modelServer } from './model-server.mjs';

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
    await acceptEdits(app);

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

test('a message sent while the agent works shows at once and is taken into the running task', async () => {
  const server = await modelServer({
    replies: [
      { content: Array.from({ length: 15 }, (_, i) => (i ? ' шаг' : 'Смотрю')), delayMs: 400,
        calls: [{ name: 'list_dir', arguments: { path: '' } }] },
      { content: 'Учёл подвал.' },
    ],
  });
  const app = await startApp({ host: 'real', buildDir, frontendDir, env: { ZEZODO_MODEL_URL: server.url } });
  try {
    await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
    // Every pending message the chat ever drew, however short its stay.
    await app.chat.eval(`(window.sawPending = [], new MutationObserver(() => {
      for (const el of document.querySelectorAll('#pending .msg.pending')) {
        const line = el.textContent + ' | ' + document.getElementById('pending').hidden;
        if (!window.sawPending.includes(line)) window.sawPending.push(line);
      }
    }).observe(document.getElementById('pending'), { childList: true, subtree: true, attributes: true }), 1)`);
    await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
    await app.page.type('Сделай страницу');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await app.chat.waitFor(`document.getElementById('log').textContent.includes('Смотрю')`, 30000);
    assert.equal(await app.chat.eval(`document.getElementById('status').hidden`), false);

    await app.page.type('И добавь подвал');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await app.chat.waitFor(`window.sawPending.length > 0`, 15000);
    assert.deepEqual(await app.chat.eval(`window.sawPending`),
      ['И добавь подвалЖдёт — агент прочтёт после текущего шага | false']);

    await app.chat.waitFor(`document.querySelector('#log .k-final')?.textContent === 'Учёл подвал.'`, 30000);
    await app.chat.waitFor(`document.getElementById('status').hidden`, 20000);
    const shown = `[...document.querySelectorAll('#log .msg')].map((m) => m.className.split(' ')[1])`;
    const live = await app.chat.eval(shown);
    assert.deepEqual(live, ['k-user', 'k-thought', 'k-user', 'k-final']);
    assert.equal(await app.chat.eval(`document.querySelectorAll('#log .k-user')[1].textContent`), 'И добавь подвал');
    assert.equal(await app.chat.eval(`document.getElementById('pending').hidden`), true);

    // The model read it in the same task, after the step it was busy with, and no task followed.
    const requests = await server.requests();
    assert.equal(requests.length, 2);
    const roles = requests[1].messages.map((m) => m.role);
    assert.deepEqual(roles, ['system', 'user', 'assistant', 'tool', 'user']);
    assert.equal(requests[1].messages.at(-1).content, 'И добавь подвал');

    // Stored where the agent took it.
    await app.chat.eval(`(window.beforeReload = true, location.reload(), 1)`).catch(() => {});
    await app.chat.waitFor(`!window.beforeReload && document.querySelector('#log .k-final')?.textContent === 'Учёл подвал.'`, 20000);
    assert.deepEqual(await app.chat.eval(shown), live);
  } finally {
    await app.close();
    server.close();
  }
});
