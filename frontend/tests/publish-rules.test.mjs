import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  DEFAULT_TITLE, DOMAIN_ERROR, NAME_ERROR, SERVER_NOTE, SSH_ERROR, barWidth, buttonLook, canFix, checkDomain,
  checkSiteName, dbText, domainStatus, doneStep, failedStep, liveLabel, progressStep, sshFields, sshTarget, subtitle,
} from '../app/publish-rules.js';

test('the top-bar button takes the first matching look', () => {
  const cases = [
    [{ can: false }, { hidden: true }],
    [{ can: true }, { hidden: false, label: 'Опубликовать', title: DEFAULT_TITLE, look: '' }],
    [{ can: true, busy: 0.2 }, { label: 'Публикую 1%', look: 'busy' }],
    [{ can: false, busy: 57.6, failed: true, url: 'https://a.b/' }, { hidden: false, label: 'Публикую 58%', look: 'busy' }],
    [{ can: true, failed: true, url: 'https://a.b/' }, { label: 'Не опубликовано', look: 'failed' }],
    [{ can: false, url: 'https://site.zezodo.app/' },
      { hidden: false, label: 'В сети', look: 'live', title: 'Опубликован: site.zezodo.app — обновить, свой домен, снять' }],
  ];
  for (const [info, want] of cases) {
    const got = buttonLook(info);
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${JSON.stringify(info)} ${k}`);
  }
  assert.equal(buttonLook({ can: true, busy: 3 }).title,
    'Идёт публикация — окно публикации можно закрыть, работа продолжится');
});

test('site names: 2 to 41 Latin letters, digits and hyphens, not starting with a hyphen', () => {
  const cases = [
    ['a', NAME_ERROR], ['ab-word', 'ab-word'], ['  My-Site ', 'my-site'], ['x'.repeat(41), 'x'.repeat(41)],
    ['x'.repeat(42), NAME_ERROR], ['-site', NAME_ERROR], ['сайт', NAME_ERROR], ['a_b', NAME_ERROR], ['9lives', '9lives'],
  ];
  for (const [raw, want] of cases) {
    const got = checkSiteName(raw);
    assert.equal(got.name || got.error, want, raw);
  }
});

test('domains lose the scheme and the path, are lower-cased, and need a dot and a zone of letters', () => {
  const cases = [
    ['HTTPS://Moy-Sait.RU/about?x=1', 'moy-sait.ru'], ['http://shop.example.com', 'shop.example.com'],
    ['localhost', DOMAIN_ERROR], ['site.r', DOMAIN_ERROR], ['site.123', DOMAIN_ERROR], ['сайт.рф', DOMAIN_ERROR],
    ['', DOMAIN_ERROR],
  ];
  for (const [raw, want] of cases) {
    const got = checkDomain(raw);
    assert.equal(got.domain || got.error, want, raw);
  }
});

test('the agent is offered build and site errors, never plan or sign-in refusals', () => {
  const cases = [
    ['Ошибка сборки: npm run build завершилась с кодом 1', true], ['Build FAILED', true],
    ['В проекте нет index.html', true], ['Неверная кодировка файла', true],
    ['Ваш тариф не позволяет публиковать — ошибка', false], ['Войдите в учётную запись', false],
    ['Сервер отказал в соединении', false], ['', false],
  ];
  for (const [text, want] of cases) assert.equal(canFix(text), want, text);
});

test('progress, done and failed step texts', () => {
  assert.equal(barWidth(0), 3);
  assert.equal(barWidth(140), 100);
  assert.equal(barWidth(42), 42);
  assert.equal(progressStep({ step: 'Загружаю', server: true }), `Загружаю${SERVER_NOTE}`);
  assert.equal(progressStep({ step: 'Можно закрыть окно', server: true }), 'Можно закрыть окно');
  assert.equal(progressStep({ step: 'Собираю', server: false }), 'Собираю');
  assert.equal(doneStep({ label: 'Свой сервер h', url: 'http://h/' }), 'Свой сервер h: http://h/');
  assert.equal(doneStep({ url: 'http://h/', warning: 'нет ответа' }), 'http://h/ · нет ответа');
  assert.equal(failedStep({}), 'Публикация не удалась');
});

test('state texts: subtitle, live label, database', () => {
  assert.equal(subtitle({ project: 'Лендинг' }),
    'Проект «Лендинг» — в интернет: адрес с сертификатом, база данных, свой сервер');
  assert.equal(subtitle({ project: '' }), 'Откройте проект — публикуется он целиком');
  const at = new Date(2025, 2, 5, 9, 7).getTime();
  assert.equal(liveLabel({ url: 'u', publishedAt: at }), 'Поддомен Zezodo · опубликован 5 марта, 09:07');
  assert.equal(liveLabel({ url: 'u', domain: 'a.ru', publishedAt: at / 1000 }),
    'Ваш домен a.ru · опубликован 5 марта, 09:07');
  assert.match(dbText({ db: false }), /^Сайту нужна база/);
  assert.match(dbText({ db: true, app: true }), /DATABASE_URL.*\(\.env\) уходят на сервер/);
  assert.match(dbText({ db: true, app: false }), /ключи не видит/);
});

test('the SSH form: defaults, the target sent, and the missing fields', () => {
  assert.deepEqual(sshFields({ name: 'site' }), { host: '', user: 'root', port: '', keyPath: '', remotePath: '/var/www/site' });
  assert.deepEqual(sshFields({ name: 'x', ssh: { host: 'h', user: 'u', port: 2222, keyPath: '~/.ssh/k', remotePath: '/srv/a' } }),
    { host: 'h', user: 'u', port: '2222', keyPath: '~/.ssh/k', remotePath: '/srv/a' });
  assert.deepEqual(sshTarget({ host: ' h ', user: ' ', port: '', keyPath: ' ', remotePath: ' /srv/a b ' }),
    { target: { host: 'h', user: 'root', remotePath: '/srv/a b' } });
  assert.deepEqual(sshTarget({ host: 'h', user: 'deploy', port: '2222', keyPath: '~/k', remotePath: '/s' }),
    { target: { host: 'h', user: 'deploy', port: 2222, keyPath: '~/k', remotePath: '/s' } });
  assert.equal(sshTarget({ host: 'h', port: 'abc', remotePath: '/s' }).target.port, undefined);
  assert.deepEqual(sshTarget({ host: '', remotePath: '/s' }), { error: SSH_ERROR });
  assert.deepEqual(sshTarget({ host: 'h', remotePath: '  ' }), { error: SSH_ERROR });
});

test('domain check results', () => {
  assert.deepEqual(domainStatus({ points: true }), { text: 'Домен смотрит на сервер — можно публиковать', tone: 'good' });
  assert.deepEqual(domainStatus({ points: false, addresses: ['1.2.3.4', '5.6.7.8'] }),
    { text: 'Домен пока не смотрит на сервер (сейчас: 1.2.3.4, 5.6.7.8)', tone: 'warn' });
  assert.equal(domainStatus({ points: false, hint: 'Нет записи', addresses: [] }).text, 'Нет записи');
});
