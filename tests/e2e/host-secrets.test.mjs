// A key typed into the chat with the real host: the message waits for the key dialog, the key is
// saved to the project's .env and the keychain, and the model, the stored conversation and the
// host's log see only its name. Cancelled, the text comes back into the composer and nothing is
// sent.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { buildDir, frontendDir, modelServer } from './model-server.mjs';
import { pageHost } from './pane-helpers.mjs';
import { filesHolding } from './files-holding.mjs';
import { secretService } from './secret-service.mjs';

const KEY = 'sk-proj-Zq81Lm0Xv72Wc39Pn46Rt05Yb18Hd';
const TOKEN = 'ghp_Kd82Jf71Lx09Qm36Wn45Er12Ty78Ui90Op';

const veilOn = `document.getElementById('secretVeil').classList.contains('on')`;

async function typeInChat(app, text) {
  await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
  await app.page.type(text);
  await app.page.key({ key: 'Enter', code: 'Enter' });
}

test('a key in a message is saved under its name and never reaches the model, the log or the stored chat', async () => {
  const bus = await secretService();
  const server = await modelServer({ replies: [{ content: 'Подключу через переменную.' }] });
  const app = await startApp({
    host: 'real', buildDir, frontendDir,
    env: { ZEZODO_MODEL_URL: server.url, DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  try {
    const site = join(app.home, 'Zezodo', 'Бот');
    mkdirSync(site, { recursive: true });
    writeFileSync(join(site, 'index.html'), '<h1>бот</h1>\n');
    await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
    await pageHost(app, { type: 'shell.openProject', path: site });
    await app.page.waitFor(`import('./app/project.js').then((m) => m.currentProject() === ${JSON.stringify(site)})`, 15000);

    await typeInChat(app, `Подключи бота, ключ ${KEY}`);
    await app.page.waitFor(veilOn, 15000);
    const items = await app.page.eval(`[...document.querySelectorAll('#secretList li')].map((li) =>
      [li.querySelector('b').textContent, li.querySelector('code').textContent, li.querySelector('input').value])`);
    assert.equal(items.length, 1);
    assert.equal(items[0][0], 'ключ OpenAI');
    assert.equal(items[0][2], 'OPENAI_API_KEY');
    assert.ok(!items[0][1].includes(KEY));
    assert.equal(await app.chat.eval(`document.querySelectorAll('#log .k-user').length`), 0);

    await app.page.eval(`(document.querySelector('#secretList input').value = 'BOT_KEY', 1)`);
    await app.page.click('#secretSave');
    await app.page.waitFor(`!${veilOn}`, 20000);
    const final = await app.chat.waitFor(`document.querySelector('#log .k-final')?.textContent`, 30000);
    assert.equal(final, 'Подключу через переменную.');
    assert.equal(await app.chat.eval(`document.querySelector('#log .k-user').textContent`), 'Подключи бота, ключ ${BOT_KEY}');

    const env = join(site, '.env');
    assert.equal(readFileSync(env, 'utf8'), `BOT_KEY=${KEY}\n`);
    assert.equal(statSync(env).mode & 0o777, 0o600);
    const requests = await server.requests();
    assert.equal(requests.length, 1);
    assert.equal(requests[0].messages.at(-1).content, 'Подключи бота, ключ ${BOT_KEY}');
    assert.ok(!JSON.stringify(requests).includes(KEY));

    // Taken back: the composer gets the text, the model hears nothing.
    await app.chat.waitFor(`document.getElementById('status').hidden`, 20000);
    const second = `А деплой с токеном ${TOKEN}`;
    await typeInChat(app, second);
    await app.page.waitFor(veilOn, 15000);
    await app.page.click('#secretCancel');
    await app.chat.waitFor(`document.getElementById('inp').textContent === ${JSON.stringify(second)}`, 15000);
    assert.equal(await app.chat.eval(`document.querySelectorAll('#log .k-user').length`), 1);
    assert.equal((await server.requests()).length, 1);

    const data = join(app.home, '.local', 'share', 'ri.zorevo.desktop');
    const log = join(app.home, '.local', 'state', 'ri.zorevo.desktop', 'host.log');
    assert.match(readFileSync(log, 'utf8'), /ключ в сообщении/);
    for (const secret of [KEY, TOKEN]) {
      assert.deepEqual(filesHolding(data, secret), [], `${secret.slice(0, 4)} stored`);
      assert.ok(!readFileSync(log, 'utf8').includes(secret));
      assert.deepEqual(filesHolding(site, secret, (f) => f === env), []);
    }
  } finally {
    await app.close();
    server.close();
    bus.stop();
  }
});
