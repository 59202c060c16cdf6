// The version history panel against the scripted host: the list, a version's files and diff,
// refreshes that keep or rebuild it, restoring with confirmation, and the storage form.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { buildDir, sleep } from './pane-helpers.mjs';

const ofType = (type) => (m) => m.type === type;
const at = (h) => new Date(2026, 11, 4, h, 7).toISOString();
const VERSIONS = [
  { sha: 'c3', at: at(12), message: 'Шапка <b>жирная</b>', author: 'agent', added: 12, removed: 3, files: 2 },
  { sha: 'b2', at: at(11), message: 'Мой вариант', author: 'user', added: 1, removed: 0, files: 1 },
  { sha: 'a1', at: at(9), message: 'Назад', author: 'restore', added: 0, removed: 5, files: 1 },
];
const panel = `JSON.stringify((() => {
  const $ = (id) => document.getElementById(id);
  return {
    open: $('vcsVeil').classList.contains('on'),
    project: $('vcsProject').textContent,
    err: $('vcsErr').hidden ? null : $('vcsErr').textContent,
    where: $('vcsWhere').hidden ? null : $('vcsWhereText').textContent,
    dot: $('vcsDot').className,
    retry: !$('vcsRetry').hidden,
    note: $('vcsNote').textContent,
    store: !$('vcsStore').hidden,
    rows: [...document.querySelectorAll('#vcsList .vcs-v')].map((v) => ({
      text: v.querySelector('.vcs-row-v').textContent,
      open: v.classList.contains('open'),
      chips: [...v.querySelectorAll('.vcs-file')].map((c) => c.textContent + (c.classList.contains('on') ? '*' : '')),
      diff: [...v.querySelectorAll('.vcs-diff:not([hidden]) .dl')].map((l) => l.className.replace('dl dl-', '') + ':' + l.textContent),
      restore: Boolean(v.querySelector('.vcs-restore')),
    })),
    empty: document.querySelector('#vcsList .vcs-empty')?.textContent || null,
    bold: document.querySelectorAll('#vcsList b, #vcsList script').length,
  };
})())`;
const look = async (app) => JSON.parse(await app.page.eval(panel));
const until = (app, cond) => app.page.waitFor(`((s) => ${cond})(JSON.parse(${panel}))`);
// Clicks an element of the panel, scrolled into view first: the card scrolls when it is tall.
async function tap(app, selector) {
  await app.page.eval(`document.querySelector(${JSON.stringify(selector)}).scrollIntoView({ block: 'center' })`);
  await app.page.click(selector);
}
const answer = (app, yes) => app.page.eval(`(() => {
  const b = document.querySelector('.ask-veil ${yes ? '.ask-yes' : '.ask-no'}');
  if (!b) return false;
  b.click();
  return true;
})()`);

test('versions, files, diffs, refreshes and restoring in the history panel', async () => {
  const app = await startApp({ buildDir });
  try {
    await app.host.waitFor(ofType('shell.ready'), 15000);
    // The top bar may still be settling at start, and a press can miss it: press again while the
    // panel is neither open nor asking the host.
    for (let i = 0; i < 5; i += 1) {
      await app.page.click('#vcsBtn');
      const asked = await app.host.waitFor(ofType('vcs.open'), 4000).catch(() => null);
      if (asked || (await look(app)).open) break;
    }
    await app.host.waitFor(ofType('vcs.open'));
    await app.host.send({ type: 'shell.vcs', project: 'site', storage: 'zezodo', signedIn: true, versions: [] });
    await until(app, `s.open && s.empty`);
    assert.match((await look(app)).empty, /^Сохранений пока нет/);

    const own = {
      type: 'shell.vcs', project: 'site', storage: 'own', signedIn: true, tokenSaved: true,
      remoteUrl: 'https://me@github.com/me/site.git', remote: { state: 'ok', at: at(12), text: '' }, versions: VERSIONS,
    };
    await app.host.send(own);
    await until(app, `s.rows.length === 3`);
    let s = await look(app);
    assert.deepEqual(s.rows.map((r) => r.text), [
      '4 дек 12:07Шапка <b>жирная</b>агент+12 −3 · 2 ф.',
      '4 дек 11:07Мой вариантвы+1 −0 · 1 ф.',
      '4 дек 09:07Назадвозврат+0 −5 · 1 ф.',
    ]);
    assert.equal(s.bold, 0, 'a caption with markup shows as text');
    assert.deepEqual([s.project, s.where, s.dot, s.retry], ['site', 'В вашем репозитории github.com/me/site · 4 дек 12:07', 'vcs-dot ok', false]);

    // A version opens to its files; the first file's diff loads at once and shows as text.
    await tap(app, '#vcsList .vcs-v[data-sha="b2"] .vcs-row-v');
    assert.deepEqual(await app.host.waitFor(ofType('vcs.files')), { type: 'vcs.files', sha: 'b2' });
    await app.host.send({ type: 'shell.vcsFiles', sha: 'b2', files: [
      { status: 'M', path: 'index.html' }, { status: 'A', path: 'new.css' }, { status: 'D', path: 'old.js' }] });
    assert.deepEqual(await app.host.waitFor(ofType('vcs.diff')), { type: 'vcs.diff', sha: 'b2', file: 'index.html' });
    await app.host.send({ type: 'shell.vcsDiff', sha: 'b2', text: [
      'diff --git a/index.html b/index.html', 'index 1..2', '--- a/index.html', '+++ b/index.html',
      '@@ -1,2 +1,2 @@', ' <h1>Привет</h1>', '-<script>alert(1)</script>', '+<img src=x onerror=alert(2)>', ''].join('\n') });
    await until(app, `s.rows[1].diff.length === 4`);
    s = await look(app);
    assert.deepEqual(s.rows[1].chips, ['index.html*', '＋ new.css', '－ old.js']);
    assert.deepEqual(s.rows[1].diff, ['hunk:@@ -1,2 +1,2 @@', 'ctx: <h1>Привет</h1>', 'del:-<script>alert(1)</script>',
      'add:+<img src=x onerror=alert(2)>']);
    assert.equal(await app.page.eval(`document.querySelectorAll('#vcsList img, #vcsList script, #vcsList h1').length`), 0);
    assert.equal(s.rows[1].restore, true);

    // A refresh with the same versions keeps the version and its diff open; the note shows.
    await app.host.send({ ...own, pushing: true, note: 'Версия сохранена' });
    await until(app, `s.note === 'Версия сохранена' && s.where === 'Отправляю в github.com/me/site…'`);
    s = await look(app);
    assert.equal(s.rows[1].open, true);
    assert.equal(s.rows[1].diff.length, 4);
    await until(app, `s.note.startsWith('Студия сохраняет версию')`); // back after 4 s

    // The latest version offers no restore.
    await tap(app, '#vcsList .vcs-v[data-sha="c3"] .vcs-row-v');
    await app.host.waitFor((m) => m.type === 'vcs.files' && m.sha === 'c3');
    await app.host.send({ type: 'shell.vcsFiles', sha: 'c3', files: [{ status: 'M', path: 'a.txt' }] });
    await until(app, `s.rows[0].chips.length === 1 && !s.rows[1].open`);
    assert.equal((await look(app)).rows[0].restore, false);

    // Restoring asks first; declining sends nothing, agreeing sends the restore.
    await tap(app, '#vcsList .vcs-v[data-sha="a1"] .vcs-row-v');
    await app.host.waitFor((m) => m.type === 'vcs.files' && m.sha === 'a1');
    await app.host.send({ type: 'shell.vcsFiles', sha: 'a1', files: [] });
    await until(app, `s.rows[2].restore`);
    await tap(app, '#vcsList .vcs-v[data-sha="a1"] .vcs-restore');
    await app.page.waitFor(`document.querySelector('.ask-veil .ask-text')?.textContent.startsWith('Вернуть проект к версии «Назад» от 4 дек 09:07?')`);
    await app.page.key({ key: 'Escape', code: 'Escape' }); // answers the question, not the panel
    await app.page.waitFor(`!document.querySelector('.ask-veil')`);
    await sleep(200);
    assert.equal(app.host.received.filter(ofType('vcs.restore')).length, 0);
    assert.equal((await look(app)).open, true);
    await tap(app, '#vcsList .vcs-v[data-sha="a1"] .vcs-restore');
    await app.page.waitFor(`!!document.querySelector('.ask-veil')`);
    await answer(app, true);
    assert.deepEqual(await app.host.waitFor(ofType('vcs.restore')), { type: 'vcs.restore', sha: 'a1' });

    // A new version rebuilds the list with everything closed.
    await app.host.send({ ...own, versions: [{ sha: 'd4', at: at(13), message: 'Возврат', author: 'restore' }, ...VERSIONS] });
    await until(app, `s.rows.length === 4 && s.rows.every((r) => !r.open)`);

    // The panel stays open behind its confirmation, and Esc closes it.
    await app.page.key({ key: 'Escape', code: 'Escape' });
    await until(app, `!s.open`);
  } finally {
    await app.close();
  }
});

test('the storage form: the token field, asking before leaving the server, errors and success', async () => {
  const app = await startApp({ buildDir });
  try {
    await app.host.waitFor(ofType('shell.ready'), 15000);
    // The top bar may still be settling at start, and a press can miss it: press again while the
    // panel is neither open nor asking the host.
    for (let i = 0; i < 5; i += 1) {
      await app.page.click('#vcsBtn');
      const asked = await app.host.waitFor(ofType('vcs.open'), 4000).catch(() => null);
      if (asked || (await look(app)).open) break;
    }
    await app.host.waitFor(ofType('vcs.open'));
    const server = { type: 'shell.vcs', project: 'site', storage: 'zezodo', signedIn: true, versions: VERSIONS, unsent: true };
    await app.host.send(server);
    await until(app, `s.rows.length === 3`);
    assert.deepEqual([(await look(app)).where, (await look(app)).retry],
      ['Есть неотправленные версии — отправлю на сервер Zezodo', true]);
    await tap(app, '#vcsRetry');
    await app.host.waitFor(ofType('vcs.sync'));

    await tap(app, '#vcsStoreBtn');
    await until(app, `s.store`);
    const form = () => app.page.eval(`JSON.stringify({
      checked: document.querySelector('input[name="vcsStorage"]:checked')?.value,
      own: !document.getElementById('vcsOwn').hidden,
      token: document.getElementById('vcsToken').value,
      placeholder: document.getElementById('vcsToken').placeholder,
      saveOff: document.getElementById('vcsStoreSave').disabled,
    })`).then(JSON.parse);
    assert.deepEqual(await form(), { checked: 'zezodo', own: false, token: '', placeholder: 'Токен доступа', saveOff: false });

    // Going local from the server with versions there asks; declining sends nothing.
    await tap(app, 'input[name="vcsStorage"][value="local"]');
    await tap(app, '#vcsStoreSave');
    await app.page.waitFor(`document.querySelector('.ask-veil .ask-text')?.textContent.startsWith('Копия истории на сервере Zezodo будет удалена')`);
    await answer(app, false);
    await sleep(200);
    assert.equal(app.host.received.filter(ofType('vcs.storage')).length, 0);

    // Own repository: the address and token go trimmed; an error keeps the form open.
    await tap(app, 'input[name="vcsStorage"][value="own"]');
    assert.equal((await form()).own, true);
    await app.page.eval(`(document.getElementById('vcsUrl').value = '  https://github.com/me/site.git ', document.getElementById('vcsToken').value = ' tok ', true)`);
    await tap(app, '#vcsStoreSave');
    await app.page.waitFor(`!!document.querySelector('.ask-veil')`);
    await answer(app, true);
    assert.deepEqual(await app.host.waitFor(ofType('vcs.storage')),
      { type: 'vcs.storage', storage: 'own', url: 'https://github.com/me/site.git', token: 'tok' });
    assert.equal((await form()).saveOff, true);
    await app.host.send({ type: 'shell.vcs.error', text: 'Нет доступа к репозиторию' });
    await until(app, `s.err === 'Нет доступа к репозиторию' && s.store`);
    assert.equal((await form()).saveOff, false);

    // Success: a note ends the change and closes the form; reopened, the token field is empty.
    await tap(app, '#vcsStoreSave');
    await app.page.waitFor(`!!document.querySelector('.ask-veil')`);
    await answer(app, true);
    await app.host.waitFor((m) => m.type === 'vcs.storage' && app.host.received.filter(ofType('vcs.storage')).length === 2);
    await app.host.send({ ...server, unsent: false, storage: 'own', remoteUrl: 'https://github.com/me/site.git',
      tokenSaved: true, note: 'Репозиторий подключён' });
    await until(app, `!s.store && s.err === null && s.where === 'Ваш репозиторий github.com/me/site'`);
    await tap(app, '#vcsStoreBtn');
    assert.deepEqual(await form(), { checked: 'own', own: true, token: '', placeholder: 'Токен сохранён — можно не вводить', saveOff: false });
  } finally {
    await app.close();
  }
});
