// What the application keeps of a conversation on this computer is sealed with a key from the
// system keychain (a real Secret Service here): a task run with the real host and a scripted
// model server leaves no plain text of it in the data folder, and the chat still shows it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { acceptEdits, buildDir, frontendDir, modelServer } from './model-server.mjs';
import { filesHolding } from './files-holding.mjs';
import { secretService } from './secret-service.mjs';

test('a conversation is stored sealed: no plain text of it in the data folder', async () => {
  const task = 'Запиши рецепт пирога с облепихой';
  const answer = 'Рецепт пирога с облепихой записан.';
  const server = await modelServer({ replies: [{ content: [answer] }] });
  const bus = await secretService();
  const app = await startApp({
    host: 'real', buildDir, frontendDir,
    env: { ZEZODO_MODEL_URL: server.url, DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  try {
    await acceptEdits(app);
    await app.page.type(task);
    await app.page.key({ key: 'Enter', code: 'Enter' });
    const final = await app.chat.waitFor(`document.querySelector('#log .k-final')?.textContent`, 30000);
    assert.equal(final, answer);
    await app.chat.waitFor(`document.getElementById('status').hidden`);

    const data = join(app.home, '.local', 'share', 'ri.zorevo.desktop');
    const stored = join(data, 'conversations');
    assert.ok(readdirSync(stored).length > 0, 'the conversation is stored');
    // The project made by the task is named from its first words, as its folder is: the list of
    // projects and tabs, workspace.json, holds that name; everything the conversation holds is sealed.
    const list = join(data, 'workspace.json');
    for (const phrase of ['облепих', 'пирога', 'записан']) {
      assert.deepEqual(filesHolding(data, phrase).filter((f) => f !== list), [], `no plain "${phrase}" on disk`);
    }
    // Loaded again, the chat reads it back through the key.
    await app.chat.eval(`(window.beforeReload = true, location.reload(), 1)`).catch(() => {});
    await app.chat.waitFor(`!window.beforeReload &&
      document.querySelector('#log .k-final')?.textContent === ${JSON.stringify(answer)}`, 20000);
    // No word of a missing keychain.
    assert.equal(await app.chat.eval(`document.getElementById('log').textContent.includes('Связка ключей недоступна')`), false);
  } finally {
    await app.close();
    server.close();
    bus.stop();
  }
});
