// Opening conversations with the real host and a scripted model server: two conversations in one
// project and one in another, opened in every order from the side bar, the chat's list and the
// tabs, and after a restart. Each shows exactly its own stored messages, and a message typed
// then goes to the conversation on screen with the history the user sees.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startApp } from './harness.mjs';
import { buildDir, modelServer } from './model-server.mjs';
import { clickAt, rowWith } from './sidebar-helpers.mjs';

const frontendDir = process.env.ZR_E2E_FRONTEND_DIR || undefined;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const toHost = (app, msg) => app.page.eval(`window.__ZEZODO__.invoke('host_send', { msg: ${JSON.stringify(msg)} }).then(() => true)`);

// The feed's messages as "kind text".
const MESSAGES = `[...document.querySelectorAll('#log .msg')].map((m) => m.className.split(' ')[1] + ' ' + m.textContent)`;

async function feedBecomes(app, want, what) {
  let got;
  for (let end = Date.now() + 20000; Date.now() < end;) {
    // Right after a start the frame may still hold the blank page that precedes the chat.
    got = await app.chat.eval(MESSAGES).catch((error) => String(error));
    if (JSON.stringify(got) === JSON.stringify(want)) return;
    await sleep(100);
  }
  assert.deepEqual(got, want, what);
}

async function task(app, text, answer) {
  await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
  await app.page.type(text);
  await app.page.key({ key: 'Enter', code: 'Enter' });
  await app.chat.waitFor(`[...document.querySelectorAll('#log .k-final')].some((m) => m.textContent === ${JSON.stringify(answer)})`, 30000);
  await app.chat.waitFor(`document.getElementById('status').hidden`, 20000);
}

test('every way of opening a conversation shows exactly its own messages', async () => {
  const home = mkdtempSync(join(tmpdir(), 'zr-switch-'));
  const alpha = join(home, 'Zezodo', 'Альфа');
  const beta = join(home, 'Zezodo', 'Бета');
  mkdirSync(alpha, { recursive: true });
  mkdirSync(beta, { recursive: true });
  const server = await modelServer({
    replies: [{ content: 'Ответ А1' }, { content: 'Ответ А2' }, { content: 'Ответ Б1' }, { content: 'Ответ А1 ещё' }],
  });
  const conv = {
    a1: ['k-user Задача А1', 'k-final Ответ А1'],
    a2: ['k-user Задача А2', 'k-final Ответ А2'],
    b1: ['k-user Задача Б1', 'k-final Ответ Б1'],
  };
  const title = { a1: 'Задача А1', a2: 'Задача А2', b1: 'Задача Б1' };
  const start = () => startApp({ host: 'real', home, buildDir, frontendDir, env: { ZEZODO_MODEL_URL: server.url } });
  try {
    let app = await start();
    try {
      await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
      await app.page.waitFor('!!window.__ZEZODO__', 20000);
      await app.page.eval(`(window.seen = [], window.__ZEZODO__.listen('host', (e) => window.seen.push(e.payload)).then(() => true))`);
      const sessionsOf = async (name) => app.page.waitFor(`(() => {
        const m = window.seen.filter((m) => m.type === 'shell.sessions').at(-1);
        const s = m && m.items.find((s) => s.title === ${JSON.stringify(name)});
        return s && s.id;
      })()`, 15000);

      await toHost(app, { type: 'shell.openProject', path: alpha });
      await app.chat.waitFor(`document.querySelector('#wsRow .ws-chip')?.textContent === 'Альфа'`, 15000);
      await task(app, 'Задача А1', 'Ответ А1');
      const ids = { a1: await sessionsOf(title.a1) };
      await toHost(app, { type: 'newTab' });
      await feedBecomes(app, [], 'a new conversation is empty');
      await task(app, 'Задача А2', 'Ответ А2');
      ids.a2 = await sessionsOf(title.a2);
      await toHost(app, { type: 'shell.openProject', path: beta });
      await feedBecomes(app, [], 'the other project starts with a new conversation');
      await task(app, 'Задача Б1', 'Ответ Б1');
      ids.b1 = await sessionsOf(title.b1);
      await feedBecomes(app, conv.b1, 'b1 after its task');

      // The side bar: every ordered pair of the three, across projects and within one.
      const project = { a1: 'Альфа', a2: 'Альфа', b1: 'Бета' };
      const order = ['a1', 'a2', 'a1', 'b1', 'a2', 'b1'];
      for (const name of order) {
        // A project that is not current shows its conversations once unfolded.
        if (!(await app.page.eval(`!!${rowWith(title[name])}`))) {
          await clickAt(app, `${rowWith(project[name])}.querySelector('.sb-chev')`);
          await app.page.waitFor(`!!${rowWith(title[name])}`, 15000);
        }
        await clickAt(app, rowWith(title[name]));
        await feedBecomes(app, conv[name], `side bar → ${name}`);
        await app.page.waitFor(`${rowWith(title[name])}.classList.contains('sel')`, 15000);
      }

      // The chat's list of the project's conversations, and the tabs.
      await toHost(app, { type: 'shell.openSession', id: ids.a1, path: alpha });
      await feedBecomes(app, conv.a1, 'menu «Открыть» → a1');
      await toHost(app, { type: 'openSession', id: ids.a2 });
      await feedBecomes(app, conv.a2, 'list → a2');
      await toHost(app, { type: 'switchTab', id: ids.a1 });
      await feedBecomes(app, conv.a1, 'tab → a1');

      // What the user sees is what the model is given: the next message goes to a1 with its history.
      await task(app, 'Ещё А1', 'Ответ А1 ещё');
      conv.a1 = [...conv.a1, 'k-user Ещё А1', 'k-final Ответ А1 ещё'];
      await feedBecomes(app, conv.a1, 'a1 after another message');
      const asked = (await server.requests()).at(-1).messages.filter((m) => m.role !== 'system')
        .map((m) => `${m.role} ${m.content}`);
      assert.deepEqual(asked, ['user Задача А1', 'assistant Ответ А1', 'user Ещё А1']);
      await toHost(app, { type: 'shell.openSession', id: ids.b1, path: beta });
      await feedBecomes(app, conv.b1, 'b1 is untouched');
      await toHost(app, { type: 'shell.openSession', id: ids.a2, path: alpha });
      await feedBecomes(app, conv.a2, 'a2 is untouched');
    } finally {
      await app.close();
    }

    // After a restart the conversation last opened is drawn from what is stored.
    app = await start();
    try {
      await feedBecomes(app, conv.a2, 'a2 after a restart');
    } finally {
      await app.close();
    }
  } finally {
    server.close();
    rmSync(home, { recursive: true, force: true });
  }
});
