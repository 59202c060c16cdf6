// Two tasks with the real host and a scripted model server, as a new user meets them: the
// preview starts by itself when the first task writes index.html and reloads in place when the
// second edits it; the summary of the first task's steps names the refused write and the
// denied command instead of counting them as done; "Просмотр" and a file row of the
// changed-files card show the changes each task saved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { acceptEdits, buildDir, frontendDir, modelServer } from './model-server.mjs';
import { frameEval, sleep } from './pane-helpers.mjs';

const PAGE = `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>Привет</title>
<style>body { margin: 0; height: 4000px; }</style></head><body><h1>Привет</h1></body></html>
`;

// Polls the preview frame; it is between documents while it reloads.
async function waitInFrame(app, expression, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const value = await frameEval(app, expression);
      if (value) return value;
    } catch { /* no frame or no document yet */ }
    if (Date.now() > end) throw new Error(`the preview frame never had ${expression}`);
    await sleep(100);
  }
}

// Waits until the project's history in the data folder holds a version with this caption (the
// agent's versions are captioned with their task).
async function waitForVersion(app, caption) {
  const folder = join(app.home, '.local', 'share', 'ri.zorevo.desktop', 'history');
  for (let end = Date.now() + 20000; Date.now() < end; await sleep(100)) {
    const repos = existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith('.git')) : [];
    const run = repos.length ? spawnSync('git', ['--git-dir', join(folder, repos[0]), 'log', '--format=%s']) : null;
    if (run && run.status === 0 && String(run.stdout).split('\n').includes(caption)) return;
  }
  throw new Error(`the history never held the version «${caption}»`);
}

async function send(app, text) {
  await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
  await app.page.type(text);
  await app.page.key({ key: 'Enter', code: 'Enter' });
}

const reviewExpr = `(() => {
  const veil = document.getElementById('reviewVeil');
  if (!veil) return null;
  return {
    title: veil.querySelector('.rv-title').textContent,
    task: veil.querySelector('.rv-task')?.textContent || '',
    files: [...veil.querySelectorAll('.rv-file')].map((b) => [b.dataset.path, b.querySelector('.rv-state').textContent,
      b.querySelector('.rv-counts').textContent, b.classList.contains('on')]),
    rows: [...veil.querySelectorAll('.rv-line')].map((l) => l.className.replace('rv-line ', '') + ' ' + l.querySelector('.rv-text').textContent),
  };
})()`;

test('the preview follows the tasks, summaries tell what failed, and the review shows each task\'s changes', async () => {
  const server = await modelServer({
    replies: [
      { calls: [{ name: 'write_file', arguments: { path: 'index.html', content: PAGE } }] },
      { calls: [{ name: 'write_file', arguments: { path: '../outside.html', content: 'x\n' } }] },
      { calls: [{ name: 'run_command', arguments: { command: 'echo привет' } }] },
      { content: 'Сайт готов.' },
      { calls: [{ name: 'edit_file', arguments: { path: 'index.html', old_string: '<h1>Привет</h1>', new_string: '<h1>Здравствуйте</h1>' } }] },
      { content: 'Заголовок поправлен.' },
    ],
  });
  const app = await startApp({ host: 'real', buildDir, frontendDir, env: { ZEZODO_MODEL_URL: server.url } });
  try {
    await acceptEdits(app);
    await send(app, 'Сделай страницу приветствия');

    // The new project had no site; the first write makes one, and the preview shows it at once.
    const src = await app.page.waitFor(`(() => {
      const s = document.getElementById('frame').getAttribute('src');
      return /^http:\\/\\/127\\.0\\.0\\.1:\\d+\\/$/.test(s) && s;
    })()`, 30000);
    assert.equal(await app.page.eval(`document.getElementById('noPreview').hidden`), true);
    await waitInFrame(app, `document.querySelector('h1')?.textContent === 'Привет'`);

    // The command asks first; the user refuses it.
    await app.chat.waitFor(`document.querySelectorAll('#log .choice').length === 3`, 30000);
    await app.chat.eval(`(document.querySelectorAll('#log .choice')[2].click(), 1)`);
    await app.chat.waitFor(`!document.querySelector('#log .refusal').hidden`);
    await app.chat.eval(`(document.querySelector('#log .refusal').dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })), 1)`);
    await app.chat.waitFor(`document.querySelectorAll('#log .k-final').length === 1`, 30000);
    await app.chat.waitFor(`document.getElementById('status').hidden`, 20000);

    const steps = await app.chat.eval(`[...document.querySelectorAll('.step')].map((s) =>
      [s.className.replace(/ cmd/, ''), s.querySelector('.step-label').textContent])`);
    assert.deepEqual(steps, [
      ['step ok', 'Создал index.html'],
      ['step failed', 'Не удалось создать ../outside.html'],
      ['step failed', 'Не удалось выполнить echo привет'],
    ]);
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('#log .grp-sum')].map((s) => s.textContent)`),
      ['Изменил 1 файл · не удалось: изменить 1 файл, выполнить 1 команду']);

    // The phone width and a scrolled page stay when the second task's edit reloads the page. The
    // site started quietly, so the pane is opened on it first.
    await app.page.eval(`document.getElementById('pane').getBoundingClientRect().width > 0 ||
      (document.querySelector('#viewSeg [data-view="preview"]').click(), 1)`);
    await app.page.waitFor(`document.getElementById('frame').getBoundingClientRect().width > 0`);
    await app.page.eval(`(document.querySelector('#device button[title="Телефон"]').click(), 1)`);
    await app.page.waitFor(`Math.round(document.getElementById('frame').getBoundingClientRect().width) === 390`);
    await frameEval(app, `(window.scrollTo(0, 900), window.beforeEdit = true, 1)`);
    await send(app, 'Поправь заголовок');
    await app.chat.waitFor(`document.querySelectorAll('#log .k-final').length === 2`, 30000);
    await waitInFrame(app, `!window.beforeEdit && document.readyState === 'complete' &&
      document.querySelector('h1')?.textContent === 'Здравствуйте'`);
    // Scroll positions land on device pixels: within a pixel or two of where it was.
    await waitInFrame(app, `Math.abs(window.scrollY - 900) <= 2`, 5000);
    assert.equal(await app.page.eval(`document.getElementById('frame').getAttribute('src')`), src);
    assert.equal(await app.page.eval(`Math.round(document.getElementById('frame').getBoundingClientRect().width)`), 390);
    await app.chat.waitFor(`document.getElementById('status').hidden`, 20000);

    // "Просмотр" under the second answer: the edit, against the page the first task made.
    // A task's version is saved right after its answer; the review asks once it is there.
    await waitForVersion(app, 'Поправь заголовок');
    await app.chat.eval(`(document.querySelectorAll('#log .fc-review')[1].click(), 1)`);
    const second = await app.page.waitFor(`(${reviewExpr})?.rows.length && ${reviewExpr}`, 20000);
    assert.deepEqual(second.files, [['index.html', 'изменён', '+1 −1', true]]);
    assert.equal(second.title, '1 файл изменён');
    assert.equal(second.task, 'Поправь заголовок');
    assert.ok(second.rows.includes('del <style>body { margin: 0; height: 4000px; }</style></head><body><h1>Привет</h1></body></html>'), second.rows.join('\n'));
    assert.ok(second.rows.includes('add <style>body { margin: 0; height: 4000px; }</style></head><body><h1>Здравствуйте</h1></body></html>'), second.rows.join('\n'));

    // A file row of the first answer's card: that task's version, the file new in it.
    await app.page.key({ key: 'Escape', code: 'Escape' });
    await app.page.waitFor(`!document.getElementById('reviewVeil')`);
    await app.chat.eval(`(document.querySelector('#log .fc-row').click(), 1)`);
    const first = await app.page.waitFor(`(${reviewExpr})?.task === 'Сделай страницу приветствия' && ${reviewExpr}`, 20000);
    assert.deepEqual(first.files, [['index.html', 'новый', '+2 −0', true]]);
    assert.deepEqual(first.rows.filter((r) => !r.startsWith('add ')).map((r) => r.split(' ')[0]), ['hunk']);
  } finally {
    await app.close();
    server.close();
  }
});
