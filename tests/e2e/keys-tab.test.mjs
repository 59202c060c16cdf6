// The Keys view against the scripted host: watching while shown, rows and chips, revealing for
// a while and forgetting on leaving, copying without showing, the form and deleting.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { buildDir, sleep } from './pane-helpers.mjs';

const ofType = (type) => (m) => m.type === type;
const ENV = {
  type: 'shell.env', dir: '/home/u/Zezodo/site', name: 'site',
  warnings: [{ text: 'Файл .env не закрыт в .gitignore — ключи могут попасть в репозиторий.', action: 'ignore' }],
  rows: [
    { name: 'API_KEY', status: 'set', masked: 'sk-…XYZ', files: ['.env'], remembered: true, required: true },
    { name: 'OLD_TOKEN', status: 'remembered', masked: '', files: [], remembered: true, required: false },
    { name: 'DB_URL', status: 'missing', masked: '', files: [], remembered: false, required: true },
  ],
  memory: [{ path: '.zezodo/decisions.md' }],
};
const view = `JSON.stringify((() => ({
  add: !document.querySelector('#v-env .env-head .btn').disabled,
  dir: document.getElementById('envDir').textContent,
  msg: document.getElementById('envMsg').hidden ? null : document.getElementById('envMsg').textContent,
  warn: [...document.querySelectorAll('#envWarn .env-warn')].map((w) => w.textContent),
  form: !document.getElementById('envForm').hidden,
  rows: [...document.querySelectorAll('#envRows .env-row')].map((r) => ({
    name: r.dataset.name,
    value: r.querySelector('.env-val').textContent,
    buttons: [...r.querySelectorAll('.env-acts button')].map((b) => b.textContent || b.title),
    chips: [...r.querySelectorAll('.env-chip')].map((c) => c.textContent).join(' | '),
  })),
  empty: document.querySelector('#envRows .env-empty')?.textContent || null,
  mem: [...document.querySelectorAll('#envMem button')].map((b) => b.textContent),
}))())`;
const look = async (app) => JSON.parse(await app.page.eval(view));
const until = (app, cond, ms) => app.page.waitFor(`((s) => ${cond})(JSON.parse(${view}))`, ms);
const count = (app, type) => app.host.received.filter(ofType(type)).length;
const press = (app, name, label) => app.page.eval(`(() => {
  const row = document.querySelector('#envRows .env-row[data-name="${name}"]');
  const b = [...row.querySelectorAll('.env-acts button')].find((x) => (x.textContent || x.title) === '${label}');
  b.click();
  return true;
})()`);

test('keys: rows, watching, revealing, copying, the form and deleting', async () => {
  const app = await startApp({ buildDir });
  try {
    await app.host.waitFor(ofType('shell.ready'), 15000);
    let s = await look(app);
    assert.equal(s.add, false);
    assert.equal(s.empty, 'Выберите проект слева — здесь появятся его ключи и переменные.');

    await app.page.click('#viewSeg [data-view="env"]');
    assert.deepEqual(await app.host.waitFor(ofType('shell.envWatch')), { type: 'shell.envWatch', on: true });
    await app.host.send(ENV);
    await until(app, `s.rows.length === 3`);
    s = await look(app);
    assert.deepEqual([s.add, s.dir, s.mem], [true, ' · site', ['decisions.md']]);
    assert.deepEqual(s.warn, ['Файл .env не закрыт в .gitignore — ключи могут попасть в репозиторий.Закрыть в .gitignore']);
    assert.deepEqual(s.rows, [
      { name: 'API_KEY', value: 'sk-…XYZ', buttons: ['Показать значение', 'Копировать значение', 'Изменить', 'Удалить'],
        chips: 'задана | нужна проекту | .env | копия в связке' },
      { name: 'OLD_TOKEN', value: '', buttons: ['Вернуть в .env', 'Изменить', 'Удалить'],
        chips: 'есть только в связке ключей | связка ключей' },
      { name: 'DB_URL', value: '', buttons: ['Изменить', 'Удалить'], chips: 'не задана | нужна проекту | —' },
    ]);

    // The eye reveals the value; the tab left and shown again shows the mask.
    await press(app, 'API_KEY', 'Показать значение');
    await app.host.waitFor((m) => m.type === 'shell.envReveal' && m.name === 'API_KEY');
    await app.host.send({ type: 'shell.envValue', name: 'API_KEY', value: 'sk-<b>live</b>XYZ' });
    await until(app, `s.rows[0].value === 'sk-<b>live</b>XYZ' && s.rows[0].buttons[0] === 'Скрыть значение'`);
    await app.page.click('#viewSeg [data-view="code"]');
    await app.host.waitFor((m) => m.type === 'shell.envWatch' && m.on === false);
    await app.page.click('#viewSeg [data-view="env"]');
    await until(app, `s.rows[0].value === 'sk-…XYZ'`);
    await sleep(200);
    assert.equal(count(app, 'shell.envWatch'), 3, 'one message per change of the watched state');

    // Copying never shows the value.
    await press(app, 'API_KEY', 'Копировать значение');
    await app.host.waitFor((m) => m.type === 'shell.envReveal' && count(app, 'shell.envReveal') === 2);
    await app.host.send({ type: 'shell.envValue', name: 'API_KEY', value: 'sk-secret' });
    await sleep(300);
    s = await look(app);
    assert.equal(s.rows[0].value, 'sk-…XYZ');
    assert.ok(s.msg === null || s.msg.startsWith('Не получилось скопировать'), s.msg);

    // A value that exists nowhere is named.
    await app.host.send({ type: 'shell.envValue', name: 'DB_URL', value: null });
    await until(app, `s.msg === 'Значения «DB_URL» нигде нет: ни в файлах проекта, ни в связке ключей.'`);

    // The form: a new key is upper-cased; editing keeps the name read-only.
    await app.page.click('#v-env .env-head .btn');
    await until(app, `s.form && s.msg === null`);
    await app.page.eval(`(document.getElementById('envName').value = ' api_key2 ', document.getElementById('envValue').value = 'v 1', document.getElementById('envFile').value = '.env.local', true)`);
    await app.page.click('#envForm .btn.primary');
    assert.deepEqual(await app.host.waitFor(ofType('shell.envSet')),
      { type: 'shell.envSet', name: 'API_KEY2', value: 'v 1', file: '.env.local' });
    await until(app, `!s.form`);
    assert.equal(await app.page.eval(`document.getElementById('envValue').value`), '');
    await press(app, 'DB_URL', 'Изменить');
    assert.deepEqual(JSON.parse(await app.page.eval(`JSON.stringify({
      name: document.getElementById('envName').value, ro: document.getElementById('envName').readOnly,
      ph: document.getElementById('envValue').placeholder, focus: document.activeElement.id })`)),
    { name: 'DB_URL', ro: true, ph: 'новое значение для DB_URL', focus: 'envValue' });

    // Restoring from the keychain, the .gitignore fix, and deleting after confirmation.
    await press(app, 'OLD_TOKEN', 'Вернуть в .env');
    assert.deepEqual(await app.host.waitFor(ofType('shell.envRestore')), { type: 'shell.envRestore', name: 'OLD_TOKEN' });
    await app.page.click('#envWarn .btn');
    await app.host.waitFor(ofType('shell.envIgnore'));
    await press(app, 'API_KEY', 'Удалить');
    await app.page.waitFor(`document.querySelector('.ask-veil .ask-text')?.textContent === 'Удалить «API_KEY» из файлов проекта и связки ключей?'`);
    await app.page.click('.ask-veil .ask-yes');
    assert.deepEqual(await app.host.waitFor(ofType('shell.envDelete')), { type: 'shell.envDelete', name: 'API_KEY' });
    await app.host.send({ type: 'shell.envError', text: 'Файл .env не записан' });
    await until(app, `s.msg === 'Файл .env не записан' && s.rows.length === 3`);

    // A memory file opens in the editor through the host.
    await app.page.click('#envMem button');
    assert.deepEqual(await app.host.waitFor(ofType('shell.readFile')), { type: 'shell.readFile', path: '.zezodo/decisions.md' });
    await app.page.waitFor(`document.querySelector('#pane .view.on')?.id === 'v-code'`);
  } finally {
    await app.close();
  }
});

test('a revealed value hides again after 20 seconds', async () => {
  const app = await startApp({ buildDir });
  try {
    await app.host.waitFor(ofType('shell.ready'), 15000);
    await app.page.click('#viewSeg [data-view="env"]');
    await app.host.waitFor(ofType('shell.envWatch'));
    await app.host.send(ENV);
    await until(app, `s.rows.length === 3`);
    await press(app, 'API_KEY', 'Показать значение');
    await app.host.send({ type: 'shell.envValue', name: 'API_KEY', value: 'sk-1' });
    await until(app, `s.rows[0].value === 'sk-1'`);
    // Revealed again within the 20 s, the period starts anew.
    await sleep(10000);
    await app.host.send({ type: 'shell.envValue', name: 'API_KEY', value: 'sk-2' });
    await until(app, `s.rows[0].value === 'sk-2'`);
    await sleep(12000);
    assert.equal((await look(app)).rows[0].value, 'sk-2', 'the second reveal lasts its own 20 s');
    await until(app, `s.rows[0].value === 'sk-…XYZ'`, 15000);
  } finally {
    await app.close();
  }
});
