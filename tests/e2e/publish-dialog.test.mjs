// The publish button and the publishing dialog in the application with a scripted host: every
// look of the button, every state of the dialog, the form's checks (nothing is sent for a bad
// name, domain or SSH target), the keep-progress rule, the host-key question and the hand-over
// of a failure to the agent.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { $, clickAt, key, sentOf } from './sidebar-helpers.mjs';

const text = (id) => `document.getElementById(${JSON.stringify(id)}).textContent`;
const shown = (id) => `!document.getElementById(${JSON.stringify(id)}).hidden`;
const disabled = (id) => `document.getElementById(${JSON.stringify(id)}).disabled`;
const byId = (id) => $(`#${id}`);
const veilOpen = "document.getElementById('pubVeil').classList.contains('on')";
const setValue = (app, id, value) => app.page.eval(`(() => {
  const el = document.getElementById(${JSON.stringify(id)}); el.value = ${JSON.stringify(value)};
  el.dispatchEvent(new Event('input')); return 1; })()`);
const event = (app, ev) => app.host.send({ type: 'publish.event', ev });

const STATE = {
  type: 'publish.state', project: 'Лендинг', name: 'lending', zone: 'zezodo.app', ip: '203.0.113.10',
  db: false, app: false, signedIn: true,
};

async function openDialog(app, state = STATE) {
  const before = sentOf(app, 'publish.open').length;
  await clickAt(app, byId('publishBtn'));
  await app.page.waitFor(veilOpen);
  await app.host.waitFor(() => sentOf(app, 'publish.open').length > before);
  await app.host.send(state);
  await app.page.waitFor(`${text('pubSub')}.startsWith('Проект')`);
}

test('the top-bar button follows shell.publishInfo and opens the dialog', async () => {
  const app = await startApp();
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    assert.equal(await app.page.eval(shown('publishBtn')), false);
    const looks = [
      [{ can: true }, 'Опубликовать', '', 'Опубликовать проект в интернете: поддомен с сертификатом, свой домен или свой сервер'],
      [{ can: true, busy: 0.2 }, 'Публикую 1%', 'busy', 'Идёт публикация — окно публикации можно закрыть, работа продолжится'],
      [{ can: true, failed: true }, 'Не опубликовано', 'failed', 'Прошлая публикация не прошла — откройте, чтобы увидеть причину и починить'],
      [{ can: true, url: 'https://lending.zezodo.app/' }, 'В сети', 'live', 'Опубликован: lending.zezodo.app — обновить, свой домен, снять'],
    ];
    for (const [info, label, look, title] of looks) {
      await app.host.send({ type: 'shell.publishInfo', ...info });
      // The button's first label is the first look's label: the tooltip tells when this look is drawn.
      await app.page.waitFor(`${text('publishBtn')} === ${JSON.stringify(label)}
        && document.getElementById('publishBtn').title === ${JSON.stringify(title)}`);
      assert.deepEqual(await app.page.eval(`(() => { const b = document.getElementById('publishBtn');
        return [b.title, ['live', 'busy', 'failed'].filter((c) => b.classList.contains(c)).join(''),
          b.classList.contains('primary'), !b.querySelector('.pub-dot').hidden]; })()`),
      [title, look, !look, !!look], label);
    }
    await app.host.send({ type: 'shell.publishInfo', can: false });
    await app.page.waitFor(`!${shown('publishBtn')}`);
    await app.host.send({ type: 'shell.publishInfo', can: true });
    await app.page.waitFor(shown('publishBtn'));
    await clickAt(app, byId('publishBtn'));
    await app.page.waitFor(veilOpen);
    assert.equal(await app.page.eval(text('pubSub')), 'Загружаю…');
    await app.host.waitFor((m) => m.type === 'publish.open');
  } finally {
    await app.close();
  }
});

test('the dialog: checks, progress, failure kept through refreshes, repair by the agent, replay on reopening', async () => {
  const app = await startApp();
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.host.send({ type: 'shell.publishInfo', can: true });
    await app.page.waitFor(shown('publishBtn'));
    await openDialog(app);
    assert.equal(await app.page.eval(text('pubSub')),
      'Проект «Лендинг» — в интернет: адрес с сертификатом, база данных, свой сервер');
    assert.deepEqual(await app.page.eval(`[${text('pubZone')}, document.getElementById('pubName').value,
      ${shown('pubProg')}, ${shown('pubLive')}, ${shown('pubDbBtn')}, ${text('pubGo')}, ${disabled('pubGo')}]`),
    ['.zezodo.app', 'lending', false, false, true, 'Опубликовать', false]);

    // A one-letter name fails at once and nothing is sent.
    await setValue(app, 'pubName', 'a');
    await clickAt(app, byId('pubGo'));
    await app.page.waitFor(`${text('pubProgTitle')} === 'Не опубликовано'`);
    assert.equal(await app.page.eval(text('pubStep')), 'Имя сайта: латиница, цифры и дефис, от 2 до 41 символа');
    // An own domain typed with a scheme and a path goes lower-cased and bare; one without a dot fails.
    await clickAt(app, $('input[name="pubMode"][value="own"]'));
    await app.page.waitFor(shown('pubOwnBox'));
    await setValue(app, 'pubName', 'Ab-Site');
    await setValue(app, 'pubDomain', 'localhost');
    await clickAt(app, byId('pubGo'));
    await app.page.waitFor(`${text('pubStep')}.startsWith('Домен вида')`);
    assert.equal(sentOf(app, 'publish.start').length, 0);
    await setValue(app, 'pubDomain', 'HTTPS://Moy-Sait.RU/about');
    await clickAt(app, byId('pubGo'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'publish.start'),
      { type: 'publish.start', name: 'ab-site', domain: 'moy-sait.ru' });
    assert.deepEqual(await app.page.eval(`[${text('pubProgTitle')}, ${text('pubStep')},
      document.getElementById('pubBar').style.width, ${disabled('pubGo')}, ${disabled('sshGo')}, ${disabled('pubCheckDomain')}]`),
    ['Публикую…', 'Начинаю', '3%', true, true, true]);

    await event(app, { type: 'progress', percent: 0, step: 'Загружаю архив', server: true });
    await app.page.waitFor(`${text('pubStep')}.includes('студию можно закрыть')`);
    assert.equal(await app.page.eval("document.getElementById('pubBar').style.width"), '3%');

    // A build failure offers the agent; the host's later state keeps it on view.
    const failure = 'Ошибка сборки: npm run build завершилась с кодом 1';
    await event(app, { type: 'failed', text: failure });
    await app.page.waitFor(shown('pubFix'));
    assert.deepEqual(await app.page.eval(`[${text('pubProgTitle')}, ${text('pubStep')}, ${disabled('pubGo')},
      document.getElementById('pubProgTitle').classList.contains('bad')]`), ['Не опубликовано', failure, false, true]);
    await app.host.send(STATE);
    await app.host.send({ type: 'shell.publishInfo', can: true, failed: true });
    await app.page.waitFor(`${text('publishBtn')} === 'Не опубликовано'`);
    assert.deepEqual(await app.page.eval(`[${shown('pubProg')}, ${shown('pubFix')}, ${text('pubStep')}]`), [true, true, failure]);
    await clickAt(app, byId('pubFix'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'publish.fix'), { type: 'publish.fix', log: failure });
    assert.equal(await app.page.eval(veilOpen), false);

    // A plan refusal is not the agent's, even when it speaks of an error.
    await openDialog(app, { ...STATE, last: { type: 'failed', text: 'Ошибка: ваш тариф не позволяет публиковать' } });
    await app.page.waitFor(`${text('pubStep')}.includes('тариф')`);
    assert.equal(await app.page.eval(shown('pubFix')), false, 'the failure came back from `last`');

    // A finished publication with a warning the agent cannot fix: no repair, and the state is asked again.
    const opens = sentOf(app, 'publish.open').length;
    await event(app, { type: 'done', label: 'Свой сервер h', url: 'http://h/', warning: 'сайт не ответил', fixable: false });
    await app.page.waitFor(`${text('pubProgTitle')} === 'Готово'`);
    assert.deepEqual(await app.page.eval(`[${text('pubStep')}, ${shown('pubFix')}, document.getElementById('pubBar').style.width,
      document.getElementById('pubProgTitle').classList.contains('good')]`),
    ['Свой сервер h: http://h/ · сайт не ответил', false, '100%', true]);
    await app.host.waitFor(() => sentOf(app, 'publish.open').length > opens);
    await app.host.send(STATE);
    await app.page.waitFor(`${text('pubGo')} === 'Опубликовать' && !${disabled('pubGo')}`);
    assert.equal(await app.page.eval(shown('pubProg')), true, 'a warning stays through the refresh');

    // A running publication shows again when the dialog opens in the middle of it.
    await key(app, 'Escape');
    await app.page.waitFor(`!${veilOpen}`);
    assert.equal(await app.page.eval('document.activeElement.id'), 'publishBtn', 'focus comes back');
    await openDialog(app, { ...STATE, running: { percent: 40, step: 'Загружаю файлы', server: false } });
    await app.page.waitFor(`${text('pubProgTitle')} === 'Публикую…'`);
    assert.deepEqual(await app.page.eval(`[document.getElementById('pubBar').style.width, ${disabled('pubGo')}]`), ['40%', true]);
  } finally {
    await app.close();
  }
});

test('the dialog: live site, own domain, database, domain check, SSH form and the host-key question, closing', async () => {
  const app = await startApp();
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.host.send({ type: 'shell.publishInfo', can: true, url: 'https://moy-sait.ru/' });
    await app.page.waitFor(shown('publishBtn'));
    const at = new Date(2025, 2, 5, 9, 7).getTime();
    await openDialog(app, { ...STATE, db: true, app: true,
      published: { url: 'https://moy-sait.ru/', domain: 'moy-sait.ru', publishedAt: at },
      ssh: { host: '10.0.0.5', user: 'deploy', port: 2222, remotePath: '/srv/site' } });
    assert.deepEqual(await app.page.eval(`[${shown('pubLive')}, ${text('pubLiveUrl')}, ${text('pubLiveLabel')},
      document.querySelector('input[name="pubMode"]:checked').value, document.getElementById('pubDomain').value,
      ${shown('pubOwnBox')}, ${text('pubGo')}, ${shown('pubDbBtn')}, ${text('pubIp')}]`),
    [true, 'https://moy-sait.ru/', 'Ваш домен moy-sait.ru · опубликован 5 марта, 09:07', 'own', 'moy-sait.ru', true,
      'Опубликовать по этому адресу', false, '203.0.113.10']);
    assert.match(await app.page.eval(text('pubDbText')), /^Подключена: .*\(\.env\) уходят на сервер/);

    await clickAt(app, byId('pubOpen'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'shell.external'), { type: 'shell.external', url: 'https://moy-sait.ru/' });
    await clickAt(app, byId('pubCopy'));
    await app.page.waitFor(`${text('pubCopy')} === 'Скопировано'`);
    await app.page.waitFor(`${text('pubCopy')} === 'Скопировать адрес'`, 5000);

    await clickAt(app, byId('pubCheckDomain'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'publish.checkDomain'), { type: 'publish.checkDomain', domain: 'moy-sait.ru' });
    assert.deepEqual(await app.page.eval(`[${text('pubDomStatus')}, ${disabled('pubCheckDomain')}]`), ['Проверяю…', true]);
    await event(app, { type: 'domainChecked', points: false, addresses: ['198.51.100.1'] });
    await app.page.waitFor(`!${disabled('pubCheckDomain')}`);
    assert.equal(await app.page.eval(text('pubDomStatus')), 'Домен пока не смотрит на сервер (сейчас: 198.51.100.1)');
    await event(app, { type: 'domainChecked', points: true });
    await app.page.waitFor(`document.getElementById('pubDomStatus').classList.contains('good')`);

    // Taking the site down asks first.
    await clickAt(app, byId('pubRemove'));
    await app.page.waitFor("document.querySelector('.ask-veil .ask-text')");
    assert.equal(await app.page.eval("document.querySelector('.ask-veil .ask-text').textContent"),
      'Снять сайт с публикации? Адрес перестанет открываться.');
    await clickAt(app, $('.ask-veil .ask-yes'));
    await app.host.waitFor((m) => m.type === 'publish.remove');
    await app.page.waitFor(disabled('pubRepublish'));
    const opens = sentOf(app, 'publish.open').length;
    await event(app, { type: 'removed' });
    await app.host.waitFor(() => sentOf(app, 'publish.open').length > opens);
    await app.host.send(STATE);
    await app.page.waitFor(`!${shown('pubLive')} && ${shown('pubDbBtn')}`);

    await clickAt(app, byId('pubDbBtn'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'publish.db'), { type: 'publish.db', name: 'lending' });
    assert.equal(await app.page.eval(text('pubDbText')), 'Создаю базу на серверах платформы…');
    await event(app, { type: 'db', ok: true, text: 'Подключена' });
    await app.page.waitFor(`!${shown('pubDbBtn')}`);

    // The SSH form: defaults, the missing folder refused, the target sent, the host key asked about.
    await clickAt(app, byId('pubSshLink'));
    await app.page.waitFor(shown('pubSsh'));
    assert.deepEqual(await app.page.eval(`['sshHost', 'sshUser', 'sshPort', 'sshKey', 'sshPath']
      .map((id) => document.getElementById(id).value)`), ['', 'root', '', '', '/var/www/lending']);
    await setValue(app, 'sshPath', ' ');
    await clickAt(app, byId('sshGo'));
    await app.page.waitFor(`${text('pubStep')} === 'Укажите адрес сервера и каталог на нём'`);
    await setValue(app, 'sshHost', ' 10.0.0.5 ');
    await setValue(app, 'sshPort', '2222');
    await setValue(app, 'sshKey', '~/.ssh/deploy');
    await setValue(app, 'sshPath', "/srv/it's a site");
    // The failure line above the form pushed the button down the card: it is brought into view,
    // as a person would scroll to it.
    await app.page.eval(`(document.getElementById('sshGo').scrollIntoView({ block: 'center' }), 1)`);
    await app.page.waitFor(`(() => { const r = document.getElementById('sshGo').getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight; })()`);
    await clickAt(app, byId('sshGo'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'publish.ssh'), { type: 'publish.ssh',
      target: { host: '10.0.0.5', user: 'root', port: 2222, keyPath: '~/.ssh/deploy', remotePath: "/srv/it's a site" } });
    assert.equal(sentOf(app, 'publish.ssh').length, 1);
    await event(app, { type: 'hostKey', host: '[10.0.0.5]:2222', fingerprints: ['SHA256:abc (ED25519)'] });
    await app.page.waitFor("document.querySelector('.ask-veil .ask-text')");
    assert.match(await app.page.eval("document.querySelector('.ask-veil .ask-text').textContent"),
      /\[10\.0\.0\.5\]:2222[\s\S]*SHA256:abc \(ED25519\)[\s\S]*Доверять/);
    await clickAt(app, $('.ask-veil .ask-no'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'publish.hostKey'), { type: 'publish.hostKey', accept: false });

    // A press on the backdrop closes the dialog; a press inside the card does not.
    await clickAt(app, byId('pubSub'));
    assert.equal(await app.page.eval(veilOpen), true);
    await app.cdp.Input.dispatchMouseEvent({ type: 'mousePressed', x: 3, y: 3, button: 'left', clickCount: 1 });
    await app.cdp.Input.dispatchMouseEvent({ type: 'mouseReleased', x: 3, y: 3, button: 'left', clickCount: 1 });
    await app.page.waitFor(`!${veilOpen}`);
    // Opening twice does not stack; the close button closes.
    await clickAt(app, byId('publishBtn'));
    await app.page.waitFor(veilOpen);
    await app.page.eval("import('./app/actions.js').then((m) => m.runAction('publish'))");
    assert.equal(await app.page.eval("document.querySelectorAll('.veil.on').length"), 1);
    await clickAt(app, byId('pubClose'));
    await app.page.waitFor(`!${veilOpen}`);
  } finally {
    await app.close();
  }
});

test('without sign-in the dialog says so and publishing stays off', async () => {
  const app = await startApp();
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.host.send({ type: 'shell.publishInfo', can: true });
    await app.page.waitFor(shown('publishBtn'));
    await openDialog(app, { ...STATE, signedIn: false });
    assert.deepEqual(await app.page.eval(`[${text('pubErr')}, ${shown('pubErr')}, ${disabled('pubGo')}, ${shown('pubDbBtn')}]`),
      ['Публикация на серверах Zezodo — после входа в учётную запись.', true, true, false]);
  } finally {
    await app.close();
  }
});
