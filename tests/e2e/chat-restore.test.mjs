// Stored conversations and the conversation on screen: restore of every entry kind, a turn that
// is still running when its conversation is opened, the conversation filter and reset.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chat-helpers.mjs';

const PIXEL = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';

const ENTRIES = [
  { kind: 'user', text: 'Сделай сайт\n```\nnpm ERR! boom\n```\nспасибо', ts: '2025-01-01T10:00:00Z',
    meta: { files: [{ kind: 'image', name: 'shot.png', url: PIXEL }, { kind: 'element', name: 'кнопка' }], attach: { title: 'Заметки', text: 'abc' } } },
  { kind: 'thought', text: 'Сначала посмотрю файлы.' },
  { kind: 'thought', text: 'Повтор шага: read_file' },
  { kind: 'tool', text: 'read_file {"path":"a.js"}' },
  { kind: 'tool', text: 'x', meta: { tool: 'edit_file', args: { path: 'src/b.css' } } },
  { kind: 'result', text: 'done', meta: { ok: true, stats: { added: 4, removed: 1 }, diff: '+x' } },
  { kind: 'tool', text: 'run_command {"command":"npm test"' },
  { kind: 'result', text: 'Error: failed' },
  { kind: 'final', text: 'Готово, см. [файл](src/b.css).', ts: '2025-01-01T10:05:00Z' },
  { kind: 'image', text: 'images/hero.png', meta: { url: PIXEL, prompt: 'герой', aspect: '16:9' } },
  { kind: 'note', text: 'заметка' },
  { kind: 'error', text: 'Остановился на 40 шагах' },
  { kind: 'denied', text: 'run_command' },
  { kind: 'denied', text: 'Задача прервана' },
  { kind: 'custom', text: '<b>как есть</b>' },
  'not an entry',
  { kind: 'tool', text: 'list_dir' },
];

test('restore of a stored conversation with every kind of entry', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'restore', sid: 'r1', title: 'Кофейня', kind: 'site', entries: ENTRIES, busy: false });
    await c.settle();
    assert.deepEqual(await c.feed(), [
      'msg k-user: ◎ кнопкаСделай сайтЖурнал · 1 стр.npm ERR! boomспасибоЗаметкиabc',
      'msg k-thought: Сначала посмотрю файлы.',
      // The failed command is named apart, never counted as done.
      'grp: служебное+4 −1Прочитал 1 файл · изменил 1 файл · не удалось: выполнить 1 команду',
      'msg k-final: Готово, см. файл.',
      'actions: 1 января',
      'files-card: 1 файл изменёнПросмотр#b.csssrc/+4−1',
      'image-card: images/hero.pngПоставить на сайтЕщё вариант',
      'msg k-note: заметка',
      'msg k-error: Остановился на 40 шагахПродолжить',
      'msg k-denied: Отклонено — команда не выполнена',
      'msg k-denied: Задача прервана',
      'msg k-custom: <b>как есть</b>',
      'grp: служебноеНе удалось: прочитать 1 файл',
    ]);
    assert.equal(await app.chat.eval(`document.querySelector('.k-user img.thumb').alt`), 'shot.png');
    const steps = await app.chat.eval(`[...document.querySelectorAll('.step')].map((s) => [s.className, s.querySelector('.step-label').textContent])`);
    assert.deepEqual(steps, [
      ['step ok', 'Прочитал a.js'],
      ['step ok', 'Изменил src/b.css'],
      ['step cmd failed', 'Не удалось выполнить'],
      ['step failed', 'Не удалось открыть папку .'],
    ]);
    assert.equal(await app.chat.eval(`document.querySelector('.grp .sysnote').textContent`), 'Повтор шага: read_file');
    assert.equal(await app.chat.eval(`[...document.querySelectorAll('.step-out')].at(-1).textContent`), 'не завершено — ход прервался');
    assert.equal(await app.chat.eval(`document.querySelector('.k-final .lt').title`), 'src/b.css');
    assert.equal(await app.chat.eval(`document.querySelector('#kindChip .kc-full').textContent`), 'Сайт или сервис');
    assert.equal(await app.chat.eval(`document.getElementById('status').hidden`), true);

    // The "Продолжить" button asks the agent to go on, in the queue, once.
    await app.chat.eval(`(document.querySelector('.continue').click(), 1)`);
    const go = await app.host.waitFor((m) => m.type === 'send');
    // The conversation's kind travels with it, as with every message.
    assert.deepEqual(go, { type: 'send', text: 'Продолжай с того места, где остановился.', mode: 'agent', power: 'auto',
      kind: 'site', kindOpts: null, how: 'queue' });
    assert.equal(await app.chat.eval(`document.querySelector('.continue').disabled`), true);

    // The diagnostic line tells the host what the restore drew.
    const diag = await app.host.waitFor((m) => m.type === 'shell.log' && m.text.startsWith('чат: беседа'));
    assert.match(diag.text, /^чат: беседа «Кофейня» — записей 17, в ленте 13, высота \d+$/);
  });
});

test('a restored conversation whose turn still runs keeps its last step open', async () => {
  await withChat(async (app, c) => {
    const entries = [{ kind: 'user', text: 'Запусти тесты' }, { kind: 'tool', text: 'x', meta: { tool: 'run_command', args: { command: 'npm test' } } }];
    await app.host.send({ type: 'restore', sid: 'r2', title: 'Тесты', entries, busy: true });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.step').className`), 'step running cmd');
    assert.equal(await app.chat.eval(`document.getElementById('statusText').textContent`), 'Работаю…');
    assert.equal(await app.chat.eval(`document.querySelector('#log > :last-child').className`), 'waiting');
    await app.host.send({ type: 'stepOut', sid: 'r2', text: 'passed\n' });
    await app.host.send({ type: 'stepDone', sid: 'r2', ok: true, text: 'passed' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.step').className`), 'step cmd ok');
    assert.match(await app.chat.eval(`document.querySelector('.step-time').textContent`), /^показать вывод · \d+\.\d с$/);

    // An empty stored conversation shows the start screen.
    await app.host.send({ type: 'restore', sid: 'r3', title: '', entries: [], busy: false });
    await c.settle();
    assert.deepEqual((await c.feed()).map((l) => l.slice(0, 27)), ['start: Что создаём сегодня?'], 'the start screen with its tiles');
    assert.equal(await app.chat.eval(`document.getElementById('status').hidden`), true);
  });
});

// One turn of a long conversation, numbered: a question form that the next turn closes, steps
// with changes, a card, an answer with code and its files card.
const turn = (n) => [
  { kind: 'user', text: `Задача ${n}`, ts: '2025-01-01T10:00:00Z' },
  { kind: 'thought', text: `Смотрю (${n}).` },
  { kind: 'questions', meta: { planId: '', questions: [{ id: 'q', q: `Вопрос ${n}?`, hint: 'как есть' }] } },
  { kind: 'tool', text: '', meta: { tool: 'read_file', args: { path: `a${n}.js` } } },
  { kind: 'result', text: 'ok', meta: { ok: true } },
  { kind: 'tool', text: '', meta: { tool: 'edit_file', args: { path: `src/b${n}.css` } } },
  { kind: 'result', text: 'done', meta: { ok: true, stats: { added: n, removed: 1 } } },
  { kind: 'approval', text: 'Разрешено', meta: { tool: 'run_command', action: `npm test ${n}` } },
  { kind: 'final', text: `Ответ ${n}\n\n\`\`\`js\nconst n = ${n};\n\`\`\``, ts: '2025-01-01T10:05:00Z' },
  { kind: 'note', text: `заметка ${n}` },
];

test('a long conversation shows its end at once and its older turns, drawn alike, as the user scrolls back', async () => {
  await withChat(async (app, c) => {
    // What one turn looks like when a whole conversation is drawn at once, followed by a turn.
    await app.host.send({ type: 'restore', sid: 'one', title: 'Образец', entries: [...turn(7), { kind: 'user', text: 'дальше' }], busy: false });
    await c.settle();
    const sample = (await c.feed()).slice(0, -1);
    assert.ok(sample.some((line) => line.startsWith('pq-card') && !line.includes('Отправить ответы')), 'a later turn closes the form');
    const drawn = (n) => sample.map((line) => line.replaceAll('7', String(n)));

    const turns = 120;
    const entries = Array.from({ length: turns }, (_, n) => turn(n)).flat();
    await app.host.send({ type: 'restore', sid: 'long', title: 'Длинная', entries, busy: false });
    await c.settle();
    const users = `[...document.querySelectorAll('#log .k-user')].map((m) => m.textContent)`;
    await app.chat.waitFor(`(() => { const f = document.getElementById('log'); return f.scrollHeight - f.scrollTop - f.clientHeight < 2; })()`);
    const first = await app.chat.eval(users);
    assert.ok(first.length < turns / 2, `${first.length} turns drawn at once`);
    assert.equal(first.at(-1), `Задача ${turns - 1}`);

    // Older turns come in above without moving what is on screen. A wheel upwards stops the feed
    // following its end, as the user's own scrolling does.
    const kept = await app.chat.eval(`(() => {
      const f = document.getElementById('log');
      f.dispatchEvent(new WheelEvent('wheel', { deltaY: -100 }));
      f.scrollTop = 5;
      window.pinned = f.querySelector('.k-user');
      return window.pinned.getBoundingClientRect().top;
    })()`);
    await app.chat.waitFor(`document.querySelector('#log .k-user') !== window.pinned`);
    const moved = await app.chat.eval('window.pinned.getBoundingClientRect().top');
    assert.ok(Math.abs(moved - kept) <= 1, `the turn on screen moved from ${kept} to ${moved}`);

    for (let i = 0; i < 200 && (await app.chat.eval(`${users}.length`)) < turns; i += 1) {
      await app.chat.eval(`(document.getElementById('log').scrollTop = 0, 1)`);
      await app.chat.waitFor(`new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(true), 0)))`);
    }
    const feed = await c.feed();
    const want = Array.from({ length: turns }, (_, n) => drawn(n)).flat();
    // The last turn's form stays open: no turn follows it.
    assert.deepEqual(feed.slice(0, -sample.length), want.slice(0, -sample.length));
    assert.equal(feed.length, want.length);
  });
});

test('messages of another conversation are dropped; reset starts a new one', async () => {
  await withChat(async (app, c) => {
    // The window passes conversation "b"; the chat itself shows "a" and drops what is not its own.
    await app.host.send({ type: 'shell.view', sid: 'b' });
    await app.host.send({ type: 'tabs', items: [{ id: 'a', title: 'A' }, { id: 'b', title: 'B' }], active: 'a' });
    await app.host.send({ type: 'step', sid: 'b', tool: 'read_file', args: { path: 'x' } });
    await app.host.send({ type: 'note', text: 'без беседы' });
    await c.settle();
    assert.deepEqual(await c.feed(), ['msg k-note: без беседы']);
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.tab')].map((t) => t.className + ' ' + t.textContent)`), ['tab active A✕', 'tab B✕']);

    await app.host.send({ type: 'tabs', items: [{ id: 'b', title: 'B' }], active: 'b' });
    await app.host.send({ type: 'busy', sid: 'b', on: true });
    await app.host.send({ type: 'step', sid: 'b', tool: 'read_file', args: { path: 'x' } });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelectorAll('.step').length`), 1);

    await app.host.send({ type: 'reset', busy: false });
    await c.settle();
    assert.deepEqual((await c.feed()).map((l) => l.slice(0, 27)), ['start: Что создаём сегодня?'], 'the start screen with its tiles');
    assert.equal(await app.chat.eval(`document.getElementById('status').hidden`), true);
    assert.equal(await app.chat.eval(`document.getElementById('inp').dataset.hint`), 'Что сделаем? / — команды');
  });
});

test('the window learns from the chat that it shows a conversation: reopening it keeps the feed and goes to its end; a new chat puts the cursor in the field', async () => {
  await withChat(async (app, c) => {
    const thread = () => app.page.eval(`import('./app/chat-link.js').then((m) => m.chatHasThread())`);
    assert.equal(await thread(), false, 'the start screen is no conversation');
    const entries = Array.from({ length: 30 }, (_, i) => ({ kind: i % 2 ? 'final' : 'user', text: `реплика ${i}\n\nещё строка\n\nи ещё` }));
    await app.host.send({ type: 'restore', sid: 'a', title: 'A', entries });
    await c.settle();
    await app.page.waitFor(`import('./app/chat-link.js').then((m) => m.chatHasThread())`);
    // The user scrolled up by hand: only the window's request brings the feed back down.
    await app.chat.eval(`(() => {
      const f = document.getElementById('log');
      f.querySelector('.msg').dataset.kept = 'да';
      f.dispatchEvent(new WheelEvent('wheel', { deltaY: -100 }));
      f.scrollTop = 0;
      return 1;
    })()`);

    await app.host.send({ type: 'restore', sid: 'a', title: 'A', entries: entries.slice(0, 2), busy: false });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('#log .msg').dataset.kept`), 'да', 'the feed on screen was not rebuilt');
    await app.chat.waitFor(`(() => { const f = document.getElementById('log'); return f.scrollHeight > f.clientHeight && f.scrollHeight - f.scrollTop - f.clientHeight < 2; })()`);

    await app.chat.eval(`(document.getElementById('inp').blur(), 1)`);
    await app.page.eval(`import('./app/actions.js').then((m) => (m.actOn('new_chat'), 1))`);
    await app.host.waitFor((m) => m.type === 'newTab');
    await app.chat.waitFor(`document.activeElement === document.getElementById('inp')`);
  });
});
