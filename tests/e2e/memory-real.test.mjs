// The agent's memory of the user with the real host: what the user keeps in the profile is given
// to the model with the next task, kept sealed on disk, and no longer given once memory is off.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { buildDir, frontendDir, modelServer } from './model-server.mjs';
import { pageHost } from './pane-helpers.mjs';
import { filesHolding } from './files-holding.mjs';

const PROFILE = 'Меня зовут Анна, я пеку торты на заказ в Казани';

test('the memory profile reaches the model while memory is on, and is sealed on disk', async () => {
  const server = await modelServer({ replies: [{ content: ['Первый ответ.'] }, { content: ['Второй ответ.'] }] });
  const app = await startApp({ host: 'real', buildDir, frontendDir, env: { ZEZODO_MODEL_URL: server.url } });
  const ask = async (text, answer) => {
    await app.chat.waitFor(`!document.getElementById('inp').disabled`, 20000);
    await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
    await app.page.type(text);
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await app.chat.waitFor(`[...document.querySelectorAll('#log .k-final')].some((e) => e.textContent === ${JSON.stringify(answer)})`, 30000);
    await app.chat.waitFor(`document.getElementById('status').hidden`);
  };
  try {
    await app.chat.waitFor(`document.getElementById('ddMode').textContent.includes('Спрашивать')`, 20000);
    await pageHost(app, { type: 'memory.saveProfile', text: PROFILE });
    await ask('Придумай название для кондитерской', 'Первый ответ.');
    const first = JSON.stringify(await server.requests());
    assert.ok(first.includes('пеку торты на заказ'), 'the profile went with the task');

    const data = join(app.home, '.local', 'share', 'ri.zorevo.desktop');
    assert.deepEqual(filesHolding(data, 'пеку торты'), [], 'the profile is sealed on disk');

    await pageHost(app, { type: 'memory.settings', enabled: false });
    await ask('А ещё одно название?', 'Второй ответ.');
    const requests = await server.requests();
    assert.equal(JSON.stringify(requests.slice(-1)).includes('пеку торты'), false, 'memory off: no profile');
  } finally {
    await app.close();
    server.close();
  }
});
