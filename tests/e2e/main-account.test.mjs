// The account row, the account dialog, the token prompt and project deletion in the application
// with a scripted host: each opens, takes the user's action, sends its message and closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { clickAt, key, sentOf } from './sidebar-helpers.mjs';
import { withModule } from './main-probe.mjs';

const on = (id) => `document.getElementById('${id}').classList.contains('on')`;
const text = (id) => `document.getElementById('${id}').textContent`;
const focused = 'document.activeElement && document.activeElement.id';

test('account dialog: opened by the row, filled, memory saved, closed by Esc; hostile texts stay text', async () => {
  const app = await startApp();
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.page.waitFor(`!${on('login')}`);
    await clickAt(app, "document.getElementById('account')");
    await app.host.waitFor((m) => m.type === 'account');
    await app.host.send({
      type: 'shell.accountInfo',
      account: { email: '<b>x</b>@example.ru', name: 'Анна', tariff: 'free', tariffInfo: { storageMb: 2048 } },
      usage: { text: 'Расход: 120 ₽ из 1 000 ₽', ratio: 0.12 },
    });
    await app.page.waitFor(on('accountVeil'));
    assert.equal(await app.page.eval(text('aEmail')), '<b>x</b>@example.ru');
    assert.equal(await app.page.eval("document.querySelectorAll('#aEmail b').length"), 0);
    assert.equal(await app.page.eval(text('aPrice')), 'Бесплатно');
    assert.equal(await app.page.eval(text('aStorage')), '2 ГБ');
    await app.host.waitFor((m) => m.type === 'memory.get');
    await app.host.send({ type: 'shell.memory', settings: { enabled: true, noticeSeen: true }, signedIn: true, online: false, profile: 'Пеку хлеб' });
    await app.page.waitFor("document.getElementById('memProfile').value === 'Пеку хлеб'");
    await app.host.send({ type: 'shell.outsideGrants', items: [{ label: '~/Docs', path: '/home/a/Docs' }] });
    await app.page.waitFor("document.querySelectorAll('#outsideList code').length === 1");
    assert.equal(await app.page.eval("document.getElementById('outsideAll').hidden"), true);
    await app.page.eval("(() => { const t = document.getElementById('memProfile'); t.value = 'Пеку торты'; t.dispatchEvent(new Event('input')); document.getElementById('memSave').click(); })()");
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'memory.saveProfile'), { type: 'memory.saveProfile', text: 'Пеку торты' });
    await key(app, 'Escape');
    await app.page.waitFor(`!${on('accountVeil')}`);
    assert.equal(sentOf(app, 'account').length, 1);
  } finally {
    await app.close();
  }
});

test('token prompt: Esc sends null once; a saved token goes to the host and nowhere on the page', async () => {
  const app = await startApp();
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.host.send({ type: 'shell.askToken', id: 'github', title: 'Токен GitHub', url: 'https://example.ru/t' });
    await app.page.waitFor(on('tokenVeil'));
    await app.page.waitFor(`${focused} === 'tValue'`);
    await key(app, 'Escape');
    await app.page.waitFor(`!${on('tokenVeil')}`);
    await app.host.waitFor((m) => m.type === 'shell.token');
    assert.deepEqual(sentOf(app, 'shell.token'), [{ type: 'shell.token', id: 'github', value: null }]);
    await app.host.send({ type: 'shell.askToken', id: 'github' });
    await app.page.waitFor(on('tokenVeil'));
    await app.page.eval("document.getElementById('tValue').value = '  ghp_secretvalue123 '");
    await app.page.eval("document.getElementById('tSave').click()");
    await app.page.waitFor(`!${on('tokenVeil')}`);
    await app.host.waitFor((m) => m.type === 'shell.token' && m.value !== null);
    assert.deepEqual(sentOf(app, 'shell.token')[1], { type: 'shell.token', id: 'github', value: 'ghp_secretvalue123' });
    assert.equal(await app.page.eval("document.getElementById('tValue').value"), '');
    assert.equal(sentOf(app, 'shell.token').length, 2);
  } finally {
    await app.close();
  }
});

test('project deletion: the typed name must match, the dialog stays while deleting and closes on success', async () => {
  const app = await startApp();
  const path = '/home/anna/Zezodo/site';
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.page.eval(withModule('actions.js', `m.runAction('delete_project', '${path}')`));
    await app.page.waitFor(on('delVeil'));
    await app.host.waitFor((m) => m.type === 'project.deletePlan' && m.path === path);
    await app.host.send({ type: 'shell.deletePlan', path: '/other', name: 'Other', files: 1, bytes: 1 });
    await app.host.send({ type: 'shell.deletePlan', path, name: 'Site', files: 3, bytes: 2500, chats: 1, keys: [] });
    await app.page.waitFor("document.querySelectorAll('#delList li').length === 2");
    assert.equal(await app.page.eval(text('delNameHint')), 'Site');
    const type = (v) => app.page.eval(`(() => { const f = document.getElementById('delName'); f.value = ${JSON.stringify(v)}; f.dispatchEvent(new Event('input')); return document.getElementById('delGo').disabled; })()`);
    assert.equal(await type('site'), true);
    assert.equal(await type('Site'), false);
    await app.page.eval("document.getElementById('delGo').click()");
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'project.delete'), { type: 'project.delete', path, confirm: 'Site' });
    await key(app, 'Escape');
    assert.equal(await app.page.eval(on('delVeil')), true, 'Esc does not close a deletion under way');
    await app.host.send({ type: 'shell.deleteResult', path, ok: true });
    await app.page.waitFor(`!${on('delVeil')}`);
  } finally {
    await app.close();
  }
});
