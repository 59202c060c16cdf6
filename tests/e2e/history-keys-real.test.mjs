// The history panel, the Keys tab and the server log with the reference host on a real project:
// save, list, diff, restore and undo the restore; a key added in the tab lands in .env and the
// keychain; a real `npm run dev` streams its log into the server tab.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageHost, sleep, startWithRealHost } from './pane-helpers.mjs';
import { secretService } from './secret-service.mjs';

const rows = `[...document.querySelectorAll('#vcsList .vcs-v')].map((v) => v.querySelector('.vcs-row-v').textContent)`;
const waitRows = (app, cond) => app.page.waitFor(`((r) => ${cond})(${rows})`, 20000);

async function openProject(app, dir) {
  await app.waitSent((m) => m.type === 'shell.ready', 15000);
  await pageHost(app, { type: 'shell.openProject', path: dir });
  await app.page.waitFor(`import('./app/project.js').then((m) => m.currentProject() === ${JSON.stringify(dir)})`, 15000);
}

async function saveVersion(app, caption) {
  await app.page.eval(`(document.getElementById('vcsMsg').value = ${JSON.stringify(caption)}, true)`);
  await app.page.eval(`document.querySelector('#vcsSave').click()`);
}

async function restoreVersion(app, index) {
  await app.page.eval(`document.querySelectorAll('#vcsList .vcs-v .vcs-row-v')[${index}].click()`);
  await app.page.waitFor(`!!document.querySelectorAll('#vcsList .vcs-v')[${index}].querySelector('.vcs-restore')`, 15000);
  await app.page.eval(`document.querySelectorAll('#vcsList .vcs-v')[${index}].querySelector('.vcs-restore').click()`);
  await app.page.waitFor(`!!document.querySelector('.ask-veil .ask-yes')`);
  await app.page.click('.ask-veil .ask-yes');
}

test('history: save, list, diff, restore and undo the restore on a real project', async () => {
  const app = await startWithRealHost();
  try {
    const site = join(app.home, 'Zezodo', 'Сайт');
    mkdirSync(join(site, 'node_modules', 'x'), { recursive: true });
    writeFileSync(join(site, 'index.html'), '<h1>Первая</h1>\n');
    writeFileSync(join(site, '.env'), 'API_KEY=secret\n');
    writeFileSync(join(site, 'node_modules', 'x', 'index.js'), 'module.exports = 1;\n');
    await openProject(app, site);

    await app.page.click('#vcsBtn');
    await app.page.waitFor(`document.querySelector('#vcsList .vcs-empty')?.textContent.startsWith('Сохранений пока нет')`, 20000);
    await saveVersion(app, 'Первая');
    await waitRows(app, `r.length === 1 && r[0].includes('Первая') && r[0].includes('вы')`);

    // The file is open in the editor when the project changes and goes back.
    await pageHost(app, { type: 'shell.readFile', path: 'index.html' });
    await app.page.waitFor(`typeof monaco === 'object' && monaco.editor.getModels().some((m) => m.getValue() === '<h1>Первая</h1>\\n')`, 30000);
    await app.page.click('#vcsBtn');
    writeFileSync(join(site, 'index.html'), '<h1>Вторая</h1>\n');
    writeFileSync(join(site, 'later.txt'), 'позже\n');
    await saveVersion(app, 'Вторая');
    await waitRows(app, `r.length === 2 && r[0].includes('Вторая') && r[0].includes('+2 −1 · 2 ф.')`);

    // The latest version's diff of index.html, drawn line by line.
    await app.page.eval(`document.querySelector('#vcsList .vcs-v .vcs-row-v').click()`);
    await app.page.waitFor(`[...document.querySelectorAll('#vcsList .vcs-v.open .vcs-file')].map((c) => c.textContent).join() === 'index.html,＋ later.txt'`, 15000);
    const diff = await app.page.waitFor(`(() => {
      const lines = [...document.querySelectorAll('#vcsList .vcs-v.open .vcs-diff .dl')].map((l) => l.className.replace('dl dl-', '') + ':' + l.textContent);
      return lines.length ? lines : null;
    })()`, 15000);
    assert.deepEqual(diff, ['hunk:@@ -1 +1 @@', 'del:-<h1>Первая</h1>', 'add:+<h1>Вторая</h1>']);
    assert.equal(await app.page.eval(`document.querySelectorAll('#vcsList h1').length`), 0);

    // Restore the first version: a new version, the files as they were, keys and dependencies untouched.
    await restoreVersion(app, 1);
    await waitRows(app, `r.length === 3 && r[0].includes('возврат')`);
    assert.equal(readFileSync(join(site, 'index.html'), 'utf8'), '<h1>Первая</h1>\n');
    assert.equal(existsSync(join(site, 'later.txt')), false);
    assert.equal(readFileSync(join(site, '.env'), 'utf8'), 'API_KEY=secret\n');
    assert.equal(readFileSync(join(site, 'node_modules', 'x', 'index.js'), 'utf8'), 'module.exports = 1;\n');
    // The open tab shows the restored text and is not saved over it.
    await app.page.waitFor(`monaco.editor.getModels().some((m) => m.getValue() === '<h1>Первая</h1>\\n') && !document.querySelector('#etabs .etab.dirty')`, 15000);
    await sleep(500);
    assert.equal(readFileSync(join(site, 'index.html'), 'utf8'), '<h1>Первая</h1>\n');

    // Undo the restore: back to the version saved before it.
    await restoreVersion(app, 1);
    await waitRows(app, `r.length === 4 && r[0].includes('возврат')`);
    assert.equal(readFileSync(join(site, 'index.html'), 'utf8'), '<h1>Вторая</h1>\n');
    assert.equal(readFileSync(join(site, 'later.txt'), 'utf8'), 'позже\n');
    await app.page.waitFor(`monaco.editor.getModels().some((m) => m.getValue() === '<h1>Вторая</h1>\\n')`, 15000);

    // The maker's server needs the service; the error shows in the panel.
    await app.page.eval(`document.querySelector('#vcsStoreBtn').click()`);
    await app.page.eval(`document.querySelector('input[name="vcsStorage"][value="zezodo"]').click()`);
    await app.page.eval(`document.querySelector('#vcsStoreSave').click()`);
    await app.page.waitFor(`!document.getElementById('vcsErr').hidden && document.getElementById('vcsErr').textContent.startsWith('Сервер Zezodo недоступен')`, 15000);
  } finally {
    await app.close();
  }
});

test('a key added in the Keys tab lands in .env (owner only) and the keychain', async () => {
  const bus = await secretService();
  const app = await startWithRealHost({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  try {
    const site = join(app.home, 'Zezodo', 'Ключи');
    mkdirSync(site, { recursive: true });
    writeFileSync(join(site, 'index.html'), '<h1>k</h1>\n');
    await openProject(app, site);
    await app.page.click('#viewSeg [data-view="env"]');
    await app.page.waitFor(`document.querySelector('#envRows .env-empty')?.textContent.startsWith('У проекта пока нет ключей.')`, 15000);
    // "Добавить ключ" is live once the host has said which project the keys are of.
    await app.page.waitFor(`!document.querySelector('#v-env .env-head .btn').disabled`, 15000);
    await app.page.click('#v-env .env-head .btn');
    await app.page.waitFor(`!document.getElementById('envForm').hidden`);
    await app.page.eval(`(document.getElementById('envName').value = 'stripe_key', document.getElementById('envValue').value = 'sk-live-<тест>', true)`);
    await app.page.click('#envForm .btn.primary');
    await app.page.waitFor(`[...document.querySelectorAll('#envRows .env-row .env-chip')].some((c) => c.textContent === 'копия в связке')`, 20000);
    const env = join(site, '.env');
    assert.equal(readFileSync(env, 'utf8'), 'STRIPE_KEY=sk-live-<тест>\n');
    assert.equal(statSync(env).mode & 0o777, 0o600);
    assert.equal(await app.page.eval(`document.querySelector('#envRows .env-row .env-val').textContent.includes('тест')`), false);

    // Gone from the file, the value still comes back from the keychain.
    writeFileSync(env, '');
    await app.page.waitFor(`[...document.querySelectorAll('#envRows .env-chip')].some((c) => c.textContent === 'есть только в связке ключей')`, 20000);
    await app.page.eval(`[...document.querySelectorAll('#envRows .env-acts button')].find((b) => b.textContent === 'Вернуть в .env').click()`);
    await app.page.waitFor(`[...document.querySelectorAll('#envRows .env-chip')].some((c) => c.textContent === 'задана')`, 20000);
    assert.equal(readFileSync(env, 'utf8'), 'STRIPE_KEY=sk-live-<тест>\n');
    await app.page.eval(`document.querySelector('#envRows .env-eye').click()`);
    await app.page.waitFor(`document.querySelector('#envRows .env-val.shown')?.textContent === 'sk-live-<тест>'`, 15000);
  } finally {
    await app.close();
    bus.stop();
  }
});

// The log is streamed only while the Terminal view shows: the preview takes the pane once the
// server answers, and coming back to the Terminal view brings what was written meanwhile.
test('the server log of a real `npm run dev` streams into the server tab', async () => {
  const app = await startWithRealHost();
  try {
    const site = join(app.home, 'Zezodo', 'Дев');
    mkdirSync(site, { recursive: true });
    writeFileSync(join(site, 'package.json'), JSON.stringify({ name: 'dev', scripts: { dev: 'node server.js' } }));
    writeFileSync(join(site, 'server.js'), `
const http = require('http');
console.log('\\x1b[32mготов\\x1b[0m <b>на</b> порту ' + process.env.PORT);
http.createServer((q, r) => { console.log('запрос ' + q.url); r.end('<h1>dev</h1>'); })
  .listen(Number(process.env.PORT), '127.0.0.1');
`);
    await openProject(app, site);
    await app.page.click('#viewSeg [data-view="terminal"]');
    await app.waitSent((m) => m.type === 'shell.serverWatch' && m.on === true);
    await pageHost(app, { type: 'preview' });
    await app.page.waitFor(`[...document.querySelectorAll('#ttabs .ttab')].some((t) => /^Сервер :\\d+$/.test(t.textContent))`, 30000);
    await app.page.waitFor(`document.getElementById('frame').src.startsWith('http://127.0.0.1:')`, 30000);
    await app.waitSent((m) => m.type === 'shell.serverWatch' && m.on === false, 15000);
    await app.page.click('#viewSeg [data-view="terminal"]');
    await app.page.eval(`[...document.querySelectorAll('#ttabs .ttab')].find((t) => t.textContent.startsWith('Сервер')).click()`);
    const text = `[...document.querySelectorAll('#terms .server-tab .xterm-rows > div')].map((r) => r.textContent).join('\\n')`;
    await app.page.waitFor(`/готов <b>на<\\/b> порту \\d+/.test(${text})`, 30000);
    const status = await app.page.eval(`document.querySelector('#terms .server-tab .server-status').textContent`);
    assert.match(status, /^Сервер предпросмотра · порт \d+ · PID \d+$/);
    // Lines written while watched stream in.
    const port = status.match(/порт (\d+)/)[1];
    assert.equal(await fetch(`http://127.0.0.1:${port}/живой`).then((r) => r.status), 200);
    await app.page.waitFor(`(${text}).includes('запрос /%D0%B6%D0%B8%D0%B2%D0%BE%D0%B9')`, 15000);
    assert.equal(await app.page.eval(`document.querySelectorAll('#terms .server-tab b').length`), 0);
    // Stopping is the user's: the bar says so.
    await app.page.click('#terms .server-tab .server-bar .btn:last-child');
    await app.page.waitFor(`document.querySelector('#terms .server-tab .server-status').textContent === 'Сервер остановлен'`, 15000);
  } finally {
    await app.close();
  }
});
