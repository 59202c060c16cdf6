// A dev server that fails to start is repaired by the agent, with the real host and a scripted
// model server: the task carrying the failure shows in the chat, the preview says the agent is
// at it, and once the agent wrote the fix the running site shows in the frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { acceptEdits, buildDir, frontendDir, modelServer } from './model-server.mjs';
import { frameEval, pageHost } from './pane-helpers.mjs';

const SERVER = `const http = require('http');
const greeting = require('./greeting.js');
http.createServer((req, res) => {
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  res.end('<!doctype html><html><head><title>dev</title></head><body><h1>' + greeting + '</h1></body></html>');
}).listen(Number(process.env.PORT), '127.0.0.1', () => console.log('ready on http://localhost:' + process.env.PORT + '/'));
`;
const BROKEN = "module.exports = 'Привет от сервера' +;\n";
const FIXED = "module.exports = 'Привет от сервера';\n";

test('a dev server that fails to start is repaired by the agent and then shown', async () => {
  const server = await modelServer({
    models: [{ id: 'scripted-model' }],
    replies: [
      { content: ['Смотрю ', 'журнал'], delayMs: 300,
        calls: [{ name: 'write_file', arguments: { path: 'greeting.js', content: FIXED } }] },
      { content: ['В greeting.js ', 'была ', 'синтаксическая ', 'ошибка — исправил.'], delayMs: 300 },
    ],
  });
  const app = await startApp({ host: 'real', buildDir, frontendDir, env: { ZEZODO_MODEL_URL: server.url } });
  try {
    await acceptEdits(app);
    const project = join(app.home, 'Zezodo', 'dev-broken');
    mkdirSync(join(project, 'node_modules'), { recursive: true });
    writeFileSync(join(project, 'package.json'), JSON.stringify({ scripts: { dev: 'node server.js' } }));
    writeFileSync(join(project, 'server.js'), SERVER);
    writeFileSync(join(project, 'greeting.js'), BROKEN);

    await pageHost(app, { type: 'shell.openProject', path: project });
    await app.page.waitFor(`document.getElementById('npTitle').textContent === '«dev-broken» не запущен'`, 20000);
    // Every title the server state box shows, however short its stay.
    await app.page.eval(`(window.sawTitles = [], new MutationObserver(() => {
      const t = document.getElementById('psTitle').textContent;
      if (window.sawTitles.at(-1) !== t) window.sawTitles.push(t);
    }).observe(document.getElementById('psTitle'), { childList: true, characterData: true, subtree: true }), 1)`);
    await pageHost(app, { type: 'preview' });

    // The repair is a task in the chat, marked as the application's own, carrying the failure:
    // its text, and the end of the server's log folded under its title.
    await app.chat.waitFor(`document.querySelector('#log .k-user.auto')`, 30000);
    const shown = await app.chat.eval(`(() => {
      const m = document.querySelector('#log .k-user.auto');
      return { label: m.querySelector('.auto-label').textContent, text: m.querySelector('.utext').textContent,
        title: m.querySelector('.chip-title').textContent, log: m.querySelector('.chip-body').textContent };
    })()`);
    assert.equal(shown.label, 'Студия');
    assert.match(shown.text, /^Предпросмотр не запускается: команда «npm run dev» завершилась с кодом 1\./);
    assert.match(shown.title, /^Журнал · \d+ стр\.$/);
    assert.match(shown.log, /SyntaxError/);
    await app.page.waitFor(`window.sawTitles.includes('Агент чинит запуск')`, 20000);
    assert.match(await app.page.eval(`document.getElementById('psText').textContent`),
      /^«npm run dev» завершилась с кодом 1\. Агент ищет причину/);

    // The agent's fix is on disk, the server starts again and its page shows.
    await app.chat.waitFor(`document.querySelector('#log .k-final')?.textContent === 'В greeting.js была синтаксическая ошибка — исправил.'`, 30000);
    assert.equal(readFileSync(join(project, 'greeting.js'), 'utf8'), FIXED);
    await app.page.waitFor(`!document.getElementById('deviceFrame').hidden
      && /^http:\\/\\/(localhost|127\\.0\\.0\\.1):\\d+$/.test(document.getElementById('url').value)`, 30000);
    for (let i = 0; ; i += 1) {
      const heading = await frameEval(app, `document.querySelector('h1')?.textContent`).catch(() => null);
      if (heading === 'Привет от сервера') break;
      if (i > 200) assert.fail(`the site did not show: ${heading}`);
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.deepEqual(await app.page.eval(`window.sawTitles`),
      ['Запускаю предпросмотр', 'Агент чинит запуск', 'Перезапускаю предпросмотр']);

    // The model read the same text and log.
    const requests = await server.requests();
    assert.equal(requests.length, 2);
    const read = requests[0].messages.at(-1).content;
    assert.ok(read.startsWith(shown.text.trim()), read);
    assert.ok(read.includes(shown.log.trim()), read);
  } finally {
    await app.close();
    server.close();
  }
});
