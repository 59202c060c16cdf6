// The start screen, the kind of work, the mode and model menus, the context ring and the
// connectors sheet, driven in the application through the scripted host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chat-helpers.mjs';

const click = (app, selector) => app.chat.eval(`(document.querySelector(${JSON.stringify(selector)}).click(), 1)`);
const texts = (app, selector) => app.chat.eval(`[...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent)`);

test('start screen: greeting, tiles, a kind with its options travelling with send, lessons and web import', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'identity', name: 'Анна' });
    await app.host.send({ type: 'kinds', items: ['site', 'design'] });
    await app.host.send({ type: 'webInbox', items: [{ id: 'w1', title: 'Лендинг с сайта' }] });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.greet-text').textContent`), 'Что создаём, Анна?');
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.tile')].map((t) => t.getAttribute('aria-label'))`), ['Сайт или сервис', 'Дизайн']);
    assert.equal(await app.chat.eval(`document.querySelector('.tiles').classList.contains('has-big')`), false);
    assert.deepEqual(await texts(app, '.lesson'), ['Как поставить задачу', 'Как просить правки', 'Команды через /']);
    assert.ok(await app.chat.eval(`document.querySelector('.tile img').naturalWidth > 0 || new Promise((r) => document.querySelector('.tile img').addEventListener('load', () => r(true)))`));

    await click(app, '.inbox-card button.lime');
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'webImport'), { type: 'webImport', id: 'w1' });
    assert.equal(await app.chat.eval(`document.querySelectorAll('.inbox-card').length`), 0);

    await click(app, '.import-open');
    assert.equal(await app.chat.eval(`document.activeElement.id`), 'importCode');
    await app.page.type('k7p4q');
    await click(app, '.import-form button[type=submit]');
    assert.equal(await app.chat.eval(`document.getElementById('importCode').classList.contains('invalid')`), true);
    await app.page.type('-x');
    await click(app, '.import-form button[type=submit]');
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'webImport' && m.code), { type: 'webImport', code: 'k7p4q-x' });

    await click(app, '.lesson[data-lesson="task"]');
    await click(app, '.lesson-box .try');
    assert.equal(await app.chat.eval(`document.querySelector('.brief-title').textContent`), 'Сайт или сервис');
    assert.match(await c.field(), /^Сайт кофейни «Зерно»/);
    assert.equal(await app.chat.eval(`document.getElementById('kindChip').hidden`), false);

    // A presentation: options redraw the chip, and the kind travels with the message.
    await app.host.send({ type: 'kinds', items: ['site', 'design', 'deck', 'image', 'audit'] });
    await click(app, '.brief-back');
    // The host's list may reach the chat before or after the press: either way it is drawn.
    await app.chat.waitFor(`document.querySelectorAll('.tile').length === 5`);
    assert.equal(await app.chat.eval(`document.querySelectorAll('.tile').length`), 5);
    assert.equal(await app.chat.eval(`document.querySelector('.tile.big').dataset.kind`), 'site');
    await click(app, '.tile-deck');
    await click(app, '.pill[data-option="slides"][data-value="12"]');
    assert.equal(await app.chat.eval(`document.querySelector('#kindChip .kc-full').textContent`), 'Презентация · Claude Opus · Быстро · 12 слайдов');
    assert.equal(await app.chat.eval(`document.getElementById('ddMode').hidden && document.getElementById('ddPower').hidden`), true);
    await click(app, '.example');
    assert.equal(c.sent('send').length, 0, 'an example is not sent');
    await c.focus();
    await c.key('Enter');
    const sent = await app.host.waitFor((m) => m.type === 'send');
    assert.equal(sent.kind, 'deck');
    assert.deepEqual(sent.kindOpts, { model: 'claude', depth: 'fast', slides: '12' });
  });
});

test('mode and model menus, Shift+Tab, the context ring and its box', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'tariff', level: 'paid' });
    await app.host.send({ type: 'models', items: [{ id: 'qwen', t: 'Qwen', d: 'Локальная', x: 2 }] });
    await c.settle();
    await click(app, '#ddMode .dd-btn');
    assert.equal(await app.chat.eval(`document.getElementById('ddMode').classList.contains('open')`), true);
    await click(app, '#ddMode [data-id="perm-acceptEdits"]');
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'mode.set'), { type: 'mode.set', permissionMode: 'acceptEdits' });
    assert.equal(await app.chat.eval(`document.getElementById('ddMode').classList.contains('open')`), false);
    await click(app, '#ddMode [data-id="agree"]');
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'agreeMode'), { type: 'agreeMode', on: false });
    await c.focus();
    for (let i = 0; i < 3; i += 1) await c.key('Tab', ['Shift']);
    await app.host.waitFor(() => c.sent('mode.set').length === 4);
    assert.equal(c.sent('mode.set').at(-1).permissionMode, 'acceptEdits');
    assert.match(await app.chat.eval(`document.querySelector('#ddMode .dd-btn').title`), /разрешения: Принимать правки \(Shift\+Tab\)/);

    await click(app, '#ddPower [data-id="model-qwen"]');
    assert.equal(await app.chat.eval(`document.querySelector('#ddPower .dd-btn').textContent`), 'Qwen');
    await app.host.send({ type: 'tariff', level: 'free' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('#ddPower .dd-btn').textContent`), 'Быстрая');
    assert.equal(await app.chat.eval(`document.querySelector('#ddPower [data-id="tier-max"]').getAttribute('aria-disabled')`), 'true');

    await app.host.send({ type: 'context', used: 81000, limit: 100000 });
    await c.settle();
    assert.equal(await app.chat.eval(`document.getElementById('ring').title`), 'Контекст: 81.0k из 100.0k токенов (81%)');
    assert.equal(await app.chat.eval(`document.querySelector('#ctxWarn .cw-text').textContent`), 'Контекст заполнен на 81%. Лучше продолжить в новом чате с кратким итогом.');
    await click(app, '#ctxWarn button');
    await app.host.waitFor((m) => m.type === 'newTabSummary');
    await click(app, '#ring');
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'contextInfo'), { type: 'contextInfo', mode: 'agent' });
    await app.host.send({ type: 'contextParts', parts: [{ label: 'Системный текст', chars: 3000 }], used: 0 });
    await app.chat.waitFor(`!document.getElementById('ctxBox').hidden`);
    assert.equal(await app.chat.eval(`document.querySelector('.cx-heading').textContent`), 'Занято примерно 1k токенов');
    await click(app, '#ring');
    assert.equal(await app.chat.eval(`document.getElementById('ctxBox').hidden`), true);
    await app.host.send({ type: 'reset' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.getElementById('ctxWarn').hidden && document.querySelector('.ring-pct').textContent === ''`), true);
  });
});

test('connectors sheet: search, switch, connect, detail page with token and check, note', async () => {
  await withChat(async (app, c) => {
    const items = [
      { id: 'figma-token', title: 'Figma', about: 'Макеты из Figma', on: true, auth: 'token', has: true, state: 'ready' },
      { id: 'github', title: 'GitHub', about: 'Репозитории', on: false, auth: 'token', has: false },
      { id: 'context7', title: 'Context7', about: 'Документация', on: false, suggested: true },
    ];
    await app.host.send({ type: 'connectors', items, open: true });
    await app.chat.waitFor(`document.getElementById('cnVeil').classList.contains('on')`);
    assert.deepEqual(await texts(app, '.cn-section'), ['Подключённые', 'Ещё коннекторы']);
    assert.equal(await app.chat.eval(`document.activeElement.id`), 'cnSearch');
    await app.page.type('figma');
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.cn-row')].map((r) => r.dataset.id)`), ['figma-token']);
    await app.chat.eval(`(document.getElementById('cnSearch').value = '', document.getElementById('cnSearch').dispatchEvent(new Event('input')), 1)`);

    await click(app, '.cn-row[data-id="github"] .cn-pill');
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'connector'), { type: 'connector', id: 'github', action: 'on' });
    assert.equal(await app.chat.eval(`document.querySelector('.cn-row[data-id="github"] .cn-pill').disabled`), true);
    await click(app, '.cn-row[data-id="context7"] .cn-switch');
    await app.host.waitFor(() => c.sent('connector').length === 2);
    assert.deepEqual(c.sent('connector')[1], { type: 'connector', id: 'context7', action: 'on' });
    assert.equal(await app.chat.eval(`document.querySelector('.cn-row[data-id="context7"] .cn-switch').getAttribute('aria-checked')`), 'true');

    await click(app, '.cn-row[data-id="figma-token"]');
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('.cn-actions button')].map((b) => b.dataset.action)`), ['token', 'check', 'off', 'forget']);
    await click(app, '.cn-actions [data-action="check"]');
    await app.host.waitFor(() => c.sent('connector').length === 3);
    assert.deepEqual(c.sent('connector')[2], { type: 'connector', id: 'figma-token', action: 'check' });
    await click(app, '.cn-back');
    await app.host.send({ type: 'connectors', items, checked: { id: 'figma-token', note: 'Соединение работает' } });
    await app.chat.waitFor(`document.querySelector('.cn-note')?.textContent === 'Соединение работает'`);
    await app.page.key({ key: 'Escape', code: 'Escape' });
    await app.chat.waitFor(`!document.getElementById('cnVeil').classList.contains('on')`);
    assert.equal(c.sent('stop').length, 0, 'Escape only closed the sheet');
  });
});
