// The account row, the sign-in form, the account dialog and the window's small dialogs, as
// tables of the host's data and what the window shows or sends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as a from '../app/account-rules.js';
import * as d from '../app/dialog-rules.js';

const NB = '\u00a0';

test('the usage line takes the amount spent and joins it to the plan', () => {
  for (const [text, amount] of [
    ['Расход за период: использовано 120 ₽ (12%)', '120 ₽'],
    ['использовано  1 200 ₽  (3%)', '1 200 ₽'],
    ['Расход: локальная модель — бесплатно', ''],
    ['использовано 5 ₽ без доли', ''],
    [undefined, ''],
  ]) assert.equal(a.usageAmount(text), amount, String(text));
  assert.equal(a.planLine(a.tariffName('Pro'), a.usageAmount('использовано 120 ₽ (12%)')), 'Тариф Pro · 120 ₽');
  assert.equal(a.planLine('', '120 ₽'), '120 ₽');
  assert.equal(a.planLine(a.tariffName(''), ''), '');
});

test('the account row for who is signed in', () => {
  for (const [m, row] of [
    [{ signedIn: true, email: 'anna@example.ru', tariff: 'Pro' }, { avatar: 'A', email: 'anna@example.ru', plan: 'Тариф Pro' }],
    [{ signedIn: true, email: 'борис@пример.рф', tariff: '' }, { avatar: 'Б', email: 'борис@пример.рф', plan: '' }],
    [{ signedIn: false, email: '', tariff: '' }, { avatar: '•', email: 'Войти', plan: '' }],
  ]) assert.deepEqual(a.accountRow(m), row);
  assert.equal(a.accountRow({ signedIn: true, email: 'x@y', tariff: 'Pro' }, '120 ₽').plan, 'Тариф Pro · 120 ₽');
});

test('the sign-in form checks its fields before sending', () => {
  const base = { mode: 'login', name: ' Анна ', email: ' anna@example.ru ', password: '1234567', agree: false, bridge: true };
  for (const [change, result] of [
    [{ bridge: false }, { error: 'Окно не связано с приложением — переустановите Zorevo RI.' }],
    [{ email: '  ' }, { error: 'Введите почту и пароль' }],
    [{ password: '' }, { error: 'Введите почту и пароль' }],
    [{}, { message: { type: 'shell.login', email: 'anna@example.ru', password: '1234567' } }],
    [{ mode: 'register' }, { error: 'Пароль должен быть не короче 8 символов' }],
    [{ mode: 'register', password: '12345678' }, { error: 'Отметьте согласие с соглашением и политикой — без него учётную запись не создать' }],
    [{ mode: 'register', password: '12345678', agree: true },
      { message: { type: 'shell.register', name: 'Анна', email: 'anna@example.ru', password: '12345678' } }],
  ]) assert.deepEqual(a.submitForm({ ...base, ...change }), result, JSON.stringify(change));
  assert.equal(a.startMode('1'), 'login');
  assert.equal(a.startMode(null), 'register');
  assert.equal(a.failurePane('forgot'), 'forgot');
  assert.equal(a.failurePane('pending'), 'form');
});

test('the account dialog reads plans, storage, usage and media', () => {
  assert.equal(a.rub(1000), `1${NB}000 ₽`);
  assert.equal(a.rub('abc'), '0 ₽');
  assert.equal(a.rub(1234567.6), `1${NB}234${NB}568 ₽`);
  for (const [mb, text] of [[2048, '2 ГБ'], [512, '512 МБ'], [1024, '1 ГБ'], [0, '—'], [undefined, '—']]) {
    assert.equal(a.storageText(mb), text, String(mb));
  }
  const free = { email: 'a@b', tariff: 'free', tariffInfo: {} };
  assert.equal(a.priceLine(free), 'Бесплатно');
  assert.equal(a.renewal(free), null);
  assert.deepEqual(a.tariffTiles(free), { name: 'free', note: '', projects: '—', storage: '—' });
  assert.deepEqual(a.tariffTiles({}), { name: '—', note: '', projects: '—', storage: '—' });
  const pro = { email: 'a@b', name: 'Анна', tariff: 'pro', cancelledAt: '2025-01-01', tariffInfo: { label: 'Pro', priceRub: 2990, projects: 3, storageMb: 2048 } };
  assert.equal(a.priceLine(pro), `2${NB}990 ₽ в месяц`);
  assert.deepEqual(a.renewal(pro), { label: 'Возобновить продление', action: 'resume' });
  assert.deepEqual(a.renewal({ ...pro, cancelledAt: undefined }), { label: 'Отменить продление', action: 'cancel' });
  assert.equal(a.tariffTiles(pro).note, 'продление отменено');
  assert.deepEqual(a.headerLine(pro), { avatar: 'А', email: 'a@b', sub: 'Анна · Pro' });
  assert.deepEqual(a.headerLine({}), { avatar: '•', email: '', sub: '' });
  assert.equal(a.usageValue({ text: 'Расход за период:  120 ₽ из 1 000 ₽' }), '120 ₽ из 1 000 ₽');
  assert.equal(a.usageValue(undefined), '—');
  assert.equal(a.usagePercent({ ratio: 0.123 }), 12);
  assert.equal(a.usagePercent(undefined), 0);
  assert.deepEqual(a.messagesTile({ model: 'Z', window: { used: 3, limit: 40 }, week: { used: 1200, limit: 5000 }, period: { used: 1, limit: 2 } }), {
    title: 'Сообщения · Z', value: '3 из 40 за 5 часов', note: `1${NB}200 из 5${NB}000 за неделю · 1 из 2 за период`,
  });
  assert.deepEqual(a.mediaTile({ left: 7, limit: 10, extra: 0 }), { value: 'осталось 7', note: 'лимит 10' });
  assert.deepEqual(a.mediaTile({ left: 7, limit: 10, extra: 5 }), { value: 'осталось 7', note: 'лимит 10 · докуплено 5' });
  assert.deepEqual(a.packButtons({ p1: { label: '50 картинок', rub: 990 } }), [{ id: 'p1', label: '+50 картинок — 990 ₽' }]);
});

test('memory state, note and the one-time notice', () => {
  const m = (fields) => ({ signedIn: true, online: true, settings: { enabled: true, noticeSeen: false }, ...fields });
  for (const [msg, state, notice] of [
    [m({}), '— включено', true],
    [m({ online: false }), '— включено, сейчас нет связи: сохраню на этом компьютере', false],
    [m({ settings: { enabled: false, noticeSeen: false } }), '— выключено: только на этом компьютере', false],
    [m({ settings: { enabled: true, noticeSeen: true } }), '— включено', false],
    [m({ signedIn: false }), '— после входа', false],
    [{ signedIn: true, online: true }, '— включено', false],
  ]) {
    assert.equal(a.memoryState(msg), state);
    assert.equal(a.showsMemoryNotice(msg), notice, JSON.stringify(msg));
  }
  assert.equal(a.memoryNote({ deleted: true, saved: true }), 'Удалено из облака');
  assert.equal(a.memoryNote({ saved: true }), 'Сохранено');
  assert.equal(a.memoryNote({ error: 'нет' }), 'нет');
  assert.equal(a.memoryNote({}), '');
  assert.equal(a.tokenValue('  ghp_x  '), 'ghp_x');
  assert.equal(a.tokenValue('   '), null);
});

test('support topics: title, body, the forum path and the mail', () => {
  const info = d.infoLine({ version: '2.1.0', os: 'Linux' }, true);
  assert.equal(info, 'Zorevo RI 2.1.0 · Linux');
  assert.equal(d.infoLine({ version: '2.1.0', os: 'Linux' }, false), '');
  assert.equal(d.infoLine(null, true), '');
  assert.equal(d.topicTitle('bugs', '  Не   открывается\nвторая строка'), 'Баг: Не открывается');
  assert.equal(d.topicTitle('questions', 'x'.repeat(120)).length, 90);
  assert.equal(d.topicBody('ideas', ' архив ', info), 'архив\n\n---\nZorevo RI 2.1.0 · Linux');
  assert.equal(d.topicBody('bugs', 'сбой', ''), 'сбой\n\n**Что делал:** \n**Что ожидал:** \n**Что произошло:** ');
  const long = 'слово '.repeat(900);
  const path = d.forumPath('bugs', 'Баг: x', long);
  assert.ok(path.length <= 4000 || new URLSearchParams(path.split('?')[1]).get('body').length < 200);
  assert.ok(path.startsWith('/new-topic?category=bugs&title='));
  assert.ok(new URLSearchParams(path.split('?')[1]).get('body').endsWith('…'));
  assert.equal(d.forumPath('ideas', 't', 'b'), '/new-topic?category=ideas&title=t&body=b');
  assert.equal(d.supportMail('help@x.ru', '', 'a b'),
    `mailto:help@x.ru?subject=${encodeURIComponent('Обращение в поддержку Zorevo RI')}&body=a%20b`);
});

test('the rating form: stars, sending and the forum link', () => {
  assert.equal(d.nextScore(3, 3), 0);
  assert.equal(d.nextScore(3, 4), 4);
  for (const [s, can] of [
    [{ busy: false, signedIn: true, score: 0, text: '  ' }, false],
    [{ busy: false, signedIn: true, score: 2, text: '' }, true],
    [{ busy: false, signedIn: true, score: 0, text: 'идея' }, true],
    [{ busy: true, signedIn: true, score: 5, text: 'x' }, false],
    [{ busy: false, signedIn: false, score: 5, text: 'x' }, false],
  ]) assert.equal(d.canSendRating(s), can, JSON.stringify(s));
  assert.deepEqual(d.ratingReport({ kind: 'idea', score: 0, text: ' x ', info: { version: '1', os: 'L' } }),
    { type: 'report.send', kind: 'idea', text: 'x', version: '1', os: 'L' });
  assert.deepEqual(d.ratingReport({ kind: 'rating', score: 4, text: '', info: null }), { type: 'report.send', kind: 'rating', score: 4, text: '' });
  assert.equal(d.ratingForumPath('bug', ''), '/new-topic?category=bugs');
  assert.equal(new URLSearchParams(d.ratingForumPath('question', 'я'.repeat(3000)).split('?')[1]).get('body').length, 2500);
});

test('the deletion list, its sizes and the name check', () => {
  for (const [bytes, text] of [[1.5e9, '1,5 ГБ'], [2500, '3 КБ'], [0, '1 КБ'], [250e6, '250 МБ']]) assert.equal(d.sizeText(bytes), text);
  const plan = {
    path: '/home/a/Zezodo/site', name: 'Site', files: 1234, more: true, bytes: 2500, chats: 2, keys: ['API_KEY', 'DB'],
    site: { url: 'https://site.zorevo.ri/' }, platform: true, history: true, memory: true,
  };
  assert.deepEqual(d.deleteItems(plan), [
    { text: `Папка проекта: больше 1${NB}234 файла, 3 КБ`, trash: true },
    { text: 'Беседы с агентом: 2', trash: false },
    { text: 'Ключи проекта в связке ключей: API_KEY, DB', trash: false },
    { text: 'Сайт site.zorevo.ri — снимется с публикации', trash: false },
    { text: 'База данных со всеми данными и хранилище кода на платформе', trash: false },
    { text: 'История версий на сервере Zezodo', trash: false },
    { text: 'Память проекта в облаке: правила, решения, дизайн', trash: false },
  ]);
  assert.deepEqual(d.deleteItems({ files: 1, bytes: 10, chats: 0, keys: [] }), [{ text: 'Папка проекта: 1 файл, 1 КБ', trash: true }]);
  assert.equal(d.keepLine('https://anna:tok@git.example.ru/anna/site.git'),
    'Репозиторий git.example.ru/anna/site.git останется — он ваш, удалите его там, если нужно.');
  assert.equal(d.keepLine(''), '');
  assert.equal(d.canDelete(plan, ' Site '), true);
  assert.equal(d.canDelete(plan, 'site'), false);
  assert.equal(d.canDelete({ ...plan, blocked: 'Идёт публикация' }, 'Site'), false);
  assert.equal(d.canDelete(null, 'Site'), false);
  assert.equal(d.keyName('api key'), 'API_KEY');
  assert.equal(d.keyName('stripe-секрет1'), 'STRIPE_______1');
});
