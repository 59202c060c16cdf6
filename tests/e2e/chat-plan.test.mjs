// The plan card in the application through the scripted host: its stages and rows while subtasks
// run, fix rows and changed tiers, parallel parts in their own groups, the end of a run, the
// agreement card and plan questions, hostile texts, a long plan, and a plan restored from a
// stored conversation the way it was shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chat-helpers.mjs';

const HOSTILE = '<img src=x onerror="document.title=1">';
const js = (v) => JSON.stringify(v);
const row = (id) => `[...document.querySelectorAll('.plan-card')].at(-1).querySelector('.prow[data-sub=${js(js(id)).slice(1, -1)}]')`;

const PLAN = {
  type: 'plan',
  plan: {
    planId: 'p1', summary: `Кофейня ${HOSTILE}`,
    subtasks: [
      { id: 's1', title: 'Главная', kind: 'page', executor: 'm', tier: 'mini', skills: ['вёрстка', 'тексты'] },
      { id: 's2', title: HOSTILE, kind: 'page', executor: 'm', tier: 'mini' },
      { id: 's3', title: 'Сборка', kind: 'verify', executor: 'runner', tier: 'runner' },
    ],
  },
  goals: { s1: `Цель ${HOSTILE}` }, checks: { s1: 'есть index.html' }, source: 'Планировщик', estimate: '≈ 40 ₽',
};
const rec = (id, status, extra = {}) => ({ type: 'subtask', planId: 'p1', subtask: { id, title: extra.title || id, status, tier: 'mini', attempt: 1, ...extra } });

async function rowInfo(app, id) {
  return app.chat.eval(`(() => { const r = ${row(id)}; return r && [r.querySelector('.pr-icon').textContent, r.querySelector('.pr-num').textContent,
    r.querySelector('.pr-side').textContent, r.className]; })()`);
}

async function details(app, id) {
  return app.chat.eval(`(() => { const r = ${row(id)}; if (!r.classList.contains('open')) r.querySelector('.pr-head').click();
    return r.querySelector('.pr-details').textContent; })()`);
}

test('a live plan: stages, rows, fix rows, tiers, the route, the budget, buttons and the end of the run', async () => {
  await withChat(async (app, c) => {
    const host = (m) => app.host.send(m);
    await host({ type: 'busy', on: true });
    await host(PLAN);
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.plan-head').textContent`), `План: Кофейня ${HOSTILE}`);
    assert.equal(await app.chat.eval(`document.querySelector('.plan-card img')`), null, 'host texts stay text');
    assert.equal(await app.chat.eval(`document.querySelector('.plan-src').textContent`), 'Планировщик · ≈ 40 ₽');
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.plan-stages span')].map((s) => s.className + ':' + s.textContent)`), [
      'st done:✓ Задание', 'st done:✓ Уточнение', 'st done:✓ План', 'st skipped:Согласование', 'st current:● Разработка',
      'st plain:○ Тестирование', 'st plain:○ Самопроверка', 'st skipped:Сверка', 'st plain:○ Презентация', 'st plain:○ Публикация']);
    assert.equal(await app.chat.eval(`document.getElementById('statusText').textContent`), 'План составлен — выполняю по порядку');
    assert.deepEqual(await rowInfo(app, 's1'), ['○', '1.', 'Быстрая', 'prow']);
    assert.deepEqual(await rowInfo(app, 's3'), ['○', '3.', 'платформа', 'prow']);
    assert.equal(await details(app, 's1'), `Цель: Цель ${HOSTILE}Проверка: есть index.htmlУмения: вёрстка, тексты`);
    assert.equal(await details(app, 's2'), 'Подробностей пока нет');

    // The run choice and the rating answer once each.
    await app.chat.eval(`(document.querySelector('.plan-acts .lime').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'planRun'), { type: 'planRun', planId: 'p1', auto: true });
    assert.equal(await app.chat.eval(`document.querySelector('.plan-card .plan-acts').textContent`), '· Выполняю команды платформы без вопросов');
    await app.chat.eval(`([...document.querySelectorAll('.plan-rate button')].at(-1).click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'planVerdict'), { type: 'planVerdict', planId: 'p1', verdict: 'bad' });
    assert.equal(await app.chat.eval(`document.querySelector('.plan-rate').textContent`), 'Отмечено: план плохой — учтём');

    // A running subtask: its stage text, and its steps grouped under its number and title.
    await host(rec('s1', 'running', { title: 'Главная', model: 'qwen-mini' }));
    await host({ type: 'step', tool: 'read_file', args: { path: 'a.html' } });
    await c.settle();
    assert.equal(await app.chat.eval(`document.getElementById('statusText').textContent`), '1/3 · Главная · Быстрая');
    assert.match(await app.chat.eval(`[...document.querySelectorAll('.grp')].at(-1).querySelector('.grp-sum').textContent`), /^1\. Главная · читаю 1 файл$/);
    assert.deepEqual(await rowInfo(app, 's1'), ['●', '1.', 'Быстраяqwen-mini', 'prow open']);
    // The route names the model of the running row instead of a line of its own.
    await host({ type: 'route', text: 'deepseek · дешевле' });
    await host({ type: 'stepDone', ok: true, text: '' });
    await host(rec('s1', 'failed', { title: 'Главная', tail: 'Error: no index' }));
    await host(rec('s1-fix2', 'running', { title: 'Исправление', tier: 'chat' }));
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.route')`), null);
    assert.deepEqual(await rowInfo(app, 's1'), ['✗', '1.', 'Быстраяdeepseek', 'prow open']);
    assert.equal(await details(app, 's1'), `Цель: Цель ${HOSTILE}Проверка: есть index.htmlУмения: вёрстка, текстыError: no index`);
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.prow')].map((r) => r.dataset.sub)`), ['s1', 's1-fix2', 's2', 's3']);
    assert.deepEqual(await rowInfo(app, 's1-fix2'), ['●', '↳', 'Умная', 'prow fix']);
    assert.equal(await app.chat.eval(`document.getElementById('statusText').textContent`), 'Исправление · Умная');

    // A second attempt handed to a stronger tier says so.
    await host(rec('s1-fix2', 'passed', { title: 'Исправление', tier: 'chat' }));
    await host(rec('s2', 'running', { title: HOSTILE }));
    await host(rec('s2', 'running', { title: HOSTILE, tier: 'chat', attempt: 2, model: 'qwen-max' }));
    await c.settle();
    assert.deepEqual(await rowInfo(app, 's2'), ['●', '2.', '×2Умнаяqwen-max', 'prow open']);
    assert.equal(await details(app, 's2'), 'Пометка: Быстрая не справилась — передаю Умной');

    await host({ type: 'budget', planId: 'nope', text: 'Лимит исчерпан', state: 'hard' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.plan-budget').className`), 'plan-budget hard');
    await app.chat.eval(`(document.querySelector('.plan-budget button').click(), 1)`);
    await app.host.waitFor((m) => m.type === 'topup');

    // The turn ends while subtask 2 runs: nothing keeps spinning.
    await host({ type: 'final', text: 'Готово' });
    await c.settle();
    assert.deepEqual(await rowInfo(app, 's2'), ['·', '2.', '×2Умнаяqwen-max', 'prow open stopped']);
    assert.equal(await details(app, 's2'), 'Пометка: прервано');
    assert.equal(await app.chat.eval(`[...document.querySelectorAll('.plan-stages span')][8].textContent`), '✓ Презентация');
    // After the run a route is a route line again.
    await host({ type: 'route', text: 'qwen · быстро' });
    await c.settle();
    assert.notEqual(await app.chat.eval(`document.querySelector('.route')`), null);
    assert.equal(await app.chat.eval(`document.title`), 'Беседа', 'nothing ran from a host text');
  });
});

test('parallel parts keep their own groups and steps', async () => {
  await withChat(async (app, c) => {
    const host = (m) => app.host.send(m);
    await host({ type: 'busy', on: true });
    await host({ type: 'plan', plan: { planId: 'p2', summary: 'Страницы', subtasks: [
      { id: 'a', title: 'Меню', team: 't' }, { id: 'b', title: 'Контакты', team: 't' }, { id: 'c', title: 'Проверка', kind: 'review' }] } });
    await host({ type: 'subtask', planId: 'p2', subtask: { id: 'a', title: 'Меню', status: 'running' } });
    await host({ type: 'subtask', planId: 'p2', subtask: { id: 'b', title: 'Контакты', status: 'running' } });
    await host({ type: 'step', tool: 'run_command', args: { command: 'echo a' }, subtask: 'a' });
    await host({ type: 'step', tool: 'run_command', args: { command: 'echo b' }, subtask: 'b' });
    await host({ type: 'stepOut', text: 'из части a\n', subtask: 'a' });
    await host({ type: 'stepDone', ok: true, text: 'из части a\n', subtask: 'a' });
    await host({ type: 'subtask', planId: 'p2', subtask: { id: 'a', title: 'Меню', status: 'passed' } });
    await c.settle();
    const groups = await app.chat.eval(`[...document.querySelectorAll('.grp')].map((g) => [g.classList.contains('open'),
      g.querySelector('.grp-sum').textContent, g.querySelector('.step-out').textContent])`);
    assert.deepEqual(groups, [[false, '1. Меню · выполнил 1 команду', 'из части a\n'], [true, '2. Контакты · выполняю 1 команду', '']]);
    assert.equal(await app.chat.eval(`document.querySelectorAll('.plan-stages .skipped').length`), 1, 'a plan with a review keeps "Сверка"');
    await host({ type: 'busy', on: false });
    await c.settle();
    assert.equal(await app.chat.eval(`[...document.querySelectorAll('.step')][1].className`), 'step cmd failed',
      'the end of the turn closes a part\'s step too');
  });
});

test('plan questions: partial answers on one line each, and the form closed', async () => {
  await withChat(async (app, c) => {
    const host = (m) => app.host.send(m);
    await host({ type: 'busy', on: true });
    await host({ type: 'questions', planId: 'p3', questions: [
      { id: 'q1', question: `Что продаёте? ${HOSTILE}`, why: 'для текстов', required: true, defaultAssumption: 'кофе' },
      { id: 'q2', question: 'Где вы?' },
      { id: 'q3', question: 'Есть доставка?', defaultAssumption: 'нет' }] });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.pq-head').textContent`), 'Несколько вопросов о вашем деле');
    assert.equal(await app.chat.eval(`document.querySelector('.pq-label').textContent`), `Что продаёте? ${HOSTILE}важно`);
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.pq textarea')].map((f) => f.placeholder)`),
      ['Если не ответите: кофе', 'Ваш ответ', 'Если не ответите: нет']);
    assert.equal(await app.chat.eval(`document.querySelector('.pq-acts .lime').disabled`), true);
    await app.chat.eval(`(document.querySelectorAll('.pq textarea')[0].focus(), 1)`);
    await app.page.type('чай\n  и торты ');
    await app.chat.eval(`(document.querySelectorAll('.pq textarea')[2].focus(), 1)`);
    await app.page.type('да');
    assert.equal(await app.chat.eval(`document.querySelector('.pq-acts .lime').textContent`), 'Отправить 2 из 3');
    await c.key('Enter', ['Control']);
    const sent = await app.host.waitFor((m) => m.type === 'send');
    assert.equal(sent.text, 'Ответы на вопросы плана p3:\n1. чай и торты\n3. да');
    assert.equal(sent.how, 'steer');
    assert.equal(await app.chat.eval(`document.querySelector('.pq-acts').textContent`), 'Ответы ушли в текущую работу; по остальным — как предложено.');
    assert.equal(await app.chat.eval(`document.querySelector('.pq textarea').disabled`), true);
  });
});

test('the agreement card: one per round, the design-site hint, agreeing and a new round', async () => {
  await withChat(async (app, c) => {
    const host = (m) => app.host.send(m);
    const agreement = {
      type: 'agreement', planId: 'p4', round: 0, notes: [], requirements: [{ text: `Меню ${HOSTILE}` }],
      plan: { subtasks: [{ id: 'a', title: 'Главная' }, { id: 'q', title: 'Вопрос', kind: 'ask' }, { id: 'b', title: 'Сборка', executor: 'runner' }] },
      goals: { a: 'главная есть' },
      questions: [{ id: 'biz', question: 'Что продаёте?', required: true }],
      starters: [{ id: 'st1', kind: 'site', title: 'Кафе', about: 'лендинг', picked: true }, { id: 'st2', kind: 'site', title: 'Магазин', about: 'витрина' }],
      backends: [{ id: 'be1', label: 'Статика', about: 'просто', why: 'быстро', when: 'без входа', picked: true }, { id: 'be2', label: 'Сервер' }],
      styles: [{ id: 'y1', label: 'Светлый', picked: true }, { id: 'y2', label: 'Тёмный' }, { id: 'y3', label: 'Яркий' }],
      mockups: ['y1', 'y2'], mockupReady: { y2: { error: 'нет места' } },
      ideas: [{ id: 'i1', text: 'Отзывы', why: 'доверие', on: true }, { id: 'i2', text: 'Блог' }],
      forecastText: '30–60 ₽', forecastNote: 'по тарифу',
    };
    await host({ type: 'busy', on: true });
    await host(agreement);
    await host(agreement);
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelectorAll('.agree-card').length`), 1, 'the same round shows once');
    assert.equal(await app.chat.eval(`document.getElementById('statusText').textContent`), 'Жду согласования плана');
    assert.equal(await app.chat.eval(`document.getElementById('inp').dataset.hint`), 'Правка к плану — или «Согласовать и начать»');
    assert.equal(await app.chat.eval(`document.querySelector('.waiting')`), null, 'no "Думаю" under the agreement');
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.agree-card .ag-title')].map((t) => t.textContent)`), [
      'Что получите — по этому списку приму работу', 'План работ · 2 шага', 'Вопросы о вашем деле', 'С чего начнём — готовые решения',
      'Техническое решение', 'Как может выглядеть главная — выберите', 'Образцы', 'Предлагаю добавить']);
    assert.equal(await app.chat.eval(`document.querySelector('.agree-card img')`), null);
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.ag-grid')[1].querySelectorAll('.ag-pic')].map((p) => p.textContent)`),
      ['Рисую макет…', 'Не нарисовался: нет места']);
    await host({ type: 'agreementMockup', styleId: 'y1', url: 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.ag-grid:nth-of-type(1) img, .ag-sec .ag-grid img').alt`), 'Макет главной: Светлый');

    // The design site's address without its connector asks to connect it.
    await app.chat.eval(`(document.querySelectorAll('.agree-card textarea')[1].focus(), 1)`);
    await app.page.type('как тут https://www.figma.com/file/x');
    assert.equal(await app.chat.eval(`document.querySelector('.ag-hint').hidden`), false);
    await app.chat.eval(`(document.querySelector('.ag-hint button').click(), 1)`);
    await app.host.waitFor((m) => m.type === 'connectors');

    // Choices: the picked starter is unselected by a second click; another style; an idea off.
    await app.chat.eval(`(document.querySelector('.ag-tile.sel').click(), 1)`);
    await app.chat.eval(`([...document.querySelectorAll('.ag-style')].find((b) => b.textContent === 'Яркий').click(), 1)`);
    await app.chat.eval(`(document.querySelector('.ag-idea input').click(), document.querySelectorAll('.ag-idea input')[1].click(), 1)`);
    await app.chat.eval(`(document.querySelectorAll('.ag-radio input')[1].click(), 1)`);
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.ag-radio')].map((r) => r.classList.contains('sel'))`), [false, true]);
    await app.chat.eval(`(document.querySelector('.agree-card textarea').value = '  кофе ', 1)`);
    await app.chat.eval(`(document.querySelector('.agree-card .plan-acts .lime').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'agree'), {
      type: 'agree', planId: 'p4', answers: { biz: 'кофе' }, references: 'как тут https://www.figma.com/file/x', ideas: ['i2'],
      designSystemId: 'y3', backendId: 'be2' });
    assert.equal(await app.chat.eval(`document.querySelector('.agree-card .plan-acts').textContent`), 'Согласовано — работа идёт');
    assert.equal(await app.chat.eval(`document.querySelector('.agree-card textarea').disabled`), true);

    // A new round locks the card still waiting.
    await host({ ...agreement, planId: 'p5' });
    await host({ ...agreement, planId: 'p5', round: 1, notes: ['Добавил блог'] });
    await c.settle();
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.agree-card .plan-acts')].map((a) => a.textContent)`),
      ['Согласовано — работа идёт', 'Пересобран по вашей правке — ниже новый вариант', 'Согласовать и начатьОтменить']);
    assert.equal(await app.chat.eval(`document.querySelectorAll('.plan-head')[2].textContent`), 'План с вашей правкой — согласуем?');
    await host({ type: 'agreementDone', planId: 'p5', how: 'revise' });
    await c.settle();
    assert.equal(await app.chat.eval(`[...document.querySelectorAll('.agree-card .plan-acts')].at(-1).textContent`), 'Пересобираю план по вашей правке…');
    assert.notEqual(await app.chat.eval(`document.getElementById('inp').dataset.hint`), 'Правка к плану — или «Согласовать и начать»');

    // A plan agreed on this page shows "Согласование" done.
    await host({ type: 'plan', plan: { planId: 'p4', summary: 'x', subtasks: [{ id: 'a', title: 'Главная' }] } });
    await c.settle();
    assert.equal(await app.chat.eval(`[...document.querySelectorAll('.plan-stages span')][3].textContent`), '✓ Согласование');
  });
});

test('a plan of 200 subtasks stays usable, and a stored plan comes back as it was shown', async () => {
  await withChat(async (app, c) => {
    const host = (m) => app.host.send(m);
    const subtasks = Array.from({ length: 200 }, (_, i) => ({ id: `t${i + 1}`, title: `Шаг ${i + 1}`, tier: 'chat' }));
    await host({ type: 'busy', on: true });
    await host({ type: 'plan', plan: { planId: 'big', summary: 'Большой', subtasks }, run: 'ask' });
    await host({ type: 'subtask', planId: 'big', subtask: { id: 't200', title: 'Шаг 200', status: 'passed', tier: 'chat' } });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelectorAll('.prow').length`), 200);
    assert.equal(await app.chat.eval(`(() => { const l = document.querySelector('.plan-rows'); return l.scrollHeight > l.clientHeight; })()`), true,
      'the rows scroll inside the card');
    assert.deepEqual(await rowInfo(app, 't200'), ['✓', '200.', 'Умная', 'prow']);

    const plan = { ...PLAN, run: 'auto', verdict: 'good' };
    const records = [rec('s1', 'running', { title: 'Главная' }), rec('s1', 'passed', { title: 'Главная', model: 'qwen' }),
      rec('s2', 'skipped', { title: HOSTILE, tail: 'не нужно' }), rec('s3', 'running', { title: 'Сборка', tier: 'runner' })];
    await host({ type: 'busy', on: false });
    await host({ type: 'reset' });
    await host({ type: 'busy', on: true });
    await host(plan);
    for (const r of records) await host(r);
    await host({ type: 'busy', on: false });
    await c.settle();
    // Stages move only while a plan runs live; a stored plan shows its rows as they were.
    const rows = (normalise) => app.chat.eval(`(() => { const card = document.querySelector('.plan-card').cloneNode(true);
      card.querySelector('.plan-stages').remove(); ${normalise} return card.outerHTML; })()`);
    const shown = await rows('');

    const entries = [
      { kind: 'user', text: 'Сделай сайт' },
      { kind: 'plan', text: '', meta: plan },
      ...records.map((r) => ({ kind: 'subtask', text: '', meta: r })),
      { kind: 'questions', text: '', meta: { planId: 'p1', questions: [{ id: 'q', question: 'Что?' }] } },
      { kind: 'budget', text: '', meta: { planId: 'p1', text: 'Потрачено 10 ₽', state: 'soft' } },
      { kind: 'user', text: 'Дальше' },
      { kind: 'access', text: '', meta: { access: { url: 'https://admin.example/', email: HOSTILE } } },
    ];
    await host({ type: 'restore', sid: 'r1', title: 'План', entries, busy: false });
    await c.settle();
    // Only the budget line, which the stored conversation adds, differs.
    const restored = await rows(`const b = card.querySelector('.plan-budget'); b.hidden = true; b.className = 'plan-budget'; b.replaceChildren();`);
    assert.equal(restored, shown);
    assert.equal(await app.chat.eval(`document.querySelector('.plan-stages .current').textContent`), '● Разработка');
    assert.equal(await app.chat.eval(`document.querySelector('.plan-budget').textContent`), 'Потрачено 10 ₽');
    assert.deepEqual(await rowInfo(app, 's3'), ['·', '3.', 'платформа', 'prow stopped']);
    assert.equal(await app.chat.eval(`document.querySelector('.pq-acts').textContent`), 'Беседа ушла дальше — уточнить ответы можно сообщением в чат.');
    assert.equal(await app.chat.eval(`document.querySelector('.plan-box.access').textContent`),
      `Админка: https://admin.example/ · логин: ${HOSTILE} · (пароль скрыт — раздел Ключи) показать`);
    await app.chat.eval(`(document.querySelector('.plan-box.access button').click(), document.querySelector('.plan-box.access .ln').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'revealSecret'), { type: 'revealSecret', name: 'ADMIN_PASSWORD' });
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'openUrl'), { type: 'openUrl', url: 'https://admin.example/' });
  });
});

test('the offer: finish what the review found, or publish', async () => {
  await withChat(async (app, c) => {
    const host = (m) => app.host.send(m);
    await host({ type: 'plan', plan: { planId: 'p6', summary: 'x', subtasks: [{ id: 'a', title: 'A' }] } });
    await host({ type: 'offer', publish: false, text: 'Нет страницы цен', previewUrl: 'http://127.0.0.1:5173/' });
    await host({ type: 'offer', publish: true });
    await c.settle();
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.plan-box')].map((b) => b.className + ': ' + b.textContent)`), [
      'plan-box warn: Нет страницы цен. Доделаю по сверке — продолжу с того же места.ДоделатьОткрыть предпросмотр',
      'plan-box good: Всё проверено — проект готов к публикации.Опубликовать']);
    await app.chat.eval(`(document.querySelector('.plan-box.warn .lime').click(), document.querySelector('.plan-box.warn .lime').click(), 1)`);
    const sent = await app.host.waitFor((m) => m.type === 'send');
    assert.equal(sent.text, 'продолжай: доделай то, что сверка отметила недоделанным');
    await app.chat.eval(`(document.querySelector('.plan-box.good .lime').click(), document.querySelector('.plan-box.warn .plain-btn').click(), 1)`);
    await app.host.waitFor((m) => m.type === 'preview');
    await c.settle();
    assert.equal(c.sent('send').length, 1, '"Доделать" answers once');
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.plan-stages span')].slice(8).map((s) => s.textContent)`),
      ['✓ Презентация', '● Публикация']);
  });
});
