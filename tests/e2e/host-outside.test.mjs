// Folders outside the project with the real host and a scripted model: an allowed folder is read
// without a card, another one asks and «Всегда для этой папки» keeps it, and the account dialog
// lists the folders and forgets one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { buildDir, frontendDir, modelServer } from './model-server.mjs';
import { pageHost } from './pane-helpers.mjs';

const call = (name, args) => ({ name, arguments: args });

test('the agent reads an allowed outside folder at once and asks before any other', async () => {
  const home = realpathSync(mkdtempSync(join(tmpdir(), 'zr-outside-')));
  const docs = join(home, 'Документы');
  const notes = join(home, 'Заметки');
  const site = join(home, 'Zezodo', 'Сайт');
  mkdirSync(docs, { recursive: true });
  mkdirSync(notes, { recursive: true });
  mkdirSync(site, { recursive: true });
  writeFileSync(join(docs, 'бриф.txt'), 'Пекарня на углу, тёплые цвета\n');
  writeFileSync(join(notes, 'цены.txt'), 'Батон — 80 ₽\n');
  writeFileSync(join(site, 'index.html'), '<h1>Пекарня</h1>\n');
  const data = join(home, '.local', 'share', 'ri.zorevo.desktop');
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, 'outside.json'), JSON.stringify([docs]));

  const server = await modelServer({
    replies: [
      { calls: [call('read_file', { path: join(docs, 'бриф.txt') })] },
      { calls: [call('read_file', { path: join(notes, 'цены.txt') })] },
      { content: 'Прочитал бриф и цены.' },
    ],
  });
  const app = await startApp({ host: 'real', home, buildDir, frontendDir, env: { ZEZODO_MODEL_URL: server.url } });
  try {
    await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
    await pageHost(app, { type: 'shell.openProject', path: site });
    await app.page.waitFor(`import('./app/project.js').then((m) => m.currentProject() === ${JSON.stringify(site)})`, 15000);
    await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
    await app.page.type('Прочитай бриф и цены');
    await app.page.key({ key: 'Enter', code: 'Enter' });

    // Only the folder not allowed yet asks.
    const card = `document.querySelector('#log .card')`;
    await app.chat.waitFor(`!!${card}?.querySelector('.choice')`, 30000);
    assert.equal(await app.chat.eval(`${card}.querySelector('.card-head').textContent`), 'Чтение вне проекта');
    await app.chat.eval(`(${card}.querySelector('.choice').click(), 1)`);
    const final = await app.chat.waitFor(`document.querySelector('#log .k-final')?.textContent`, 30000);
    assert.equal(final, 'Прочитал бриф и цены.');
    assert.equal(await app.chat.eval(`document.querySelectorAll('#log .card').length`), 1);

    const requests = await server.requests();
    assert.equal(requests.length, 3);
    assert.match(JSON.stringify(requests[1].messages.at(-1)), /тёплые цвета/);
    assert.match(JSON.stringify(requests[2].messages.at(-1)), /Батон/);
    assert.deepEqual(JSON.parse(readFileSync(join(data, 'outside.json'), 'utf8')), [docs, notes]);

    // The account dialog lists both and forgets one.
    await pageHost(app, { type: 'account' });
    await app.page.waitFor(`document.querySelectorAll('#outsideList code').length === 2`, 15000);
    assert.equal(await app.page.eval(`document.getElementById('outsideAll').hidden`), false);
    await app.page.eval(`(document.querySelector('#outsideList li button').click(), 1)`);
    await app.page.waitFor(`document.querySelectorAll('#outsideList code').length === 1`, 15000);
    assert.deepEqual(JSON.parse(readFileSync(join(data, 'outside.json'), 'utf8')), [notes]);
  } finally {
    await app.close();
    server.close();
    rmSync(home, { recursive: true, force: true });
  }
});
