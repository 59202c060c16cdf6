// The side bar in the application with a scripted host: projects and conversations as the host
// lists them, opening and expanding them, loading other projects' conversations once per stay,
// the search, the crumbs, the fresh rows and the rows that start conversations and projects.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { $, ROWS, MENUS, clickAt, rowWith, sentOf } from './sidebar-helpers.mjs';
import { sleep } from './main-probe.mjs';

const A = '/Users/anna/Zezodo/лендинг';
const B = '/Users/anna/Zezodo/shop';
const C = '/Users/anna/work/blog';
const PROJECTS = [{ path: A, name: 'лендинг' }, { path: B, name: 'shop' }, { path: C, name: 'blog' }];
const conv = (id, title, extra = {}) => ({ id, title, busy: false, waiting: false, ...extra });

const CRUMBS = "['crumbProject', 'crumbSep', 'crumbChat'].map((id) => { const el = document.getElementById(id); return el.hidden ? '' : el.textContent; })";

// Sends a message and waits until the window has drawn what `drawn` expects.
async function hostSays(app, message, drawn) {
  await app.host.send(message);
  if (drawn) await app.page.waitFor(drawn);
}

test('projects and conversations: drawing, opening, expanding, search and crumbs', async () => {
  const app = await startApp();
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await hostSays(app, { type: 'shell.projects', items: PROJECTS, current: A });
    await hostSays(app, {
      type: 'shell.sessions', current: 'a1', files: 21,
      items: [conv('a1', 'Шапка сайта', { busy: true, waiting: true }), conv('a2', '', { busy: true }), conv('a3', 'Форма')],
    }, `document.querySelectorAll('#projects .conv').length === 3`);
    assert.deepEqual(await app.page.eval(ROWS), [
      'project лендинг cur open', 'conv Шапка сайта sel wait', 'conv Новая беседа busy', 'conv Форма',
      'project shop', 'project blog',
    ], 'waiting outranks working; an untitled conversation reads "Новая беседа"');
    assert.deepEqual(await app.page.eval(CRUMBS), ['лендинг', '/', 'Шапка сайта']);
    assert.equal(await app.page.eval(`${rowWith('лендинг')}.title`), "~/Zezodo/лендинг — текущий проект\n3 беседы · 21 файл");

    // Opening a conversation of the current project names only its id.
    await clickAt(app, rowWith('Форма'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'shell.openSession'), { type: 'shell.openSession', id: 'a3' });

    // Expanding another project asks for its conversations once and shows them with its path.
    await clickAt(app, `${rowWith('shop')}.querySelector('.sb-chev')`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'shell.listSessions'), { type: 'shell.listSessions', path: B });
    assert.deepEqual((await app.page.eval(ROWS)).slice(4), ['project shop open', 'note Загружаю…', 'project blog']);
    await hostSays(app, { type: 'shell.projectSessions', path: B, items: [conv('b1', 'Календарь'), conv('b2', 'Оплата')], files: 7000 },
      `document.querySelectorAll('#projects .conv').length === 5`);
    assert.equal(await app.page.eval(`${rowWith('shop')}.title`), "~/Zezodo/shop\n2 беседы · 5000+ файлов");
    await clickAt(app, rowWith('Календарь'));
    await app.host.waitFor((m) => m.type === 'shell.openSession' && m.id === 'b1');
    assert.deepEqual(sentOf(app, 'shell.openSession').at(-1), { type: 'shell.openSession', id: 'b1', path: B });
    for (let i = 0; i < 2; i += 1) await clickAt(app, `${rowWith('shop')}.querySelector('.sb-chev')`);
    assert.equal(await app.page.eval(`${rowWith('shop')}.getAttribute('aria-expanded')`), 'true');
    assert.deepEqual(JSON.parse(await app.page.eval("localStorage.getItem('zezodo.tree')")), { [B]: true });

    // A click on the current project folds it; on another project it switches there.
    await clickAt(app, rowWith('лендинг'));
    await app.page.waitFor(`${rowWith('лендинг')}.getAttribute('aria-expanded') === 'false'`);
    await clickAt(app, rowWith('blog'));
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'shell.openProject'), { type: 'shell.openProject', path: C });

    // The search covers every project: the ones not loaded yet are asked for.
    await clickAt(app, $('#search'));
    await app.page.type('кален');
    await app.page.waitFor("document.querySelectorAll('#projects .conv').length === 1");
    assert.deepEqual(await app.page.eval(ROWS), ['project лендинг cur open', 'note Ничего не нашлось', 'project shop open', 'conv Календарь']);
    await app.host.waitFor((m) => m.type === 'shell.listSessions' && m.path === C);
    assert.deepEqual(sentOf(app, 'shell.listSessions').map((m) => m.path), [B, C], 'each project is asked once');
    await hostSays(app, { type: 'shell.projectSessions', path: C, items: [conv('c1', 'Календарь постов')] },
      `document.querySelectorAll('#projects .conv').length === 2`);
    await app.page.eval("(() => { const s = document.getElementById('search'); s.value = ''; s.dispatchEvent(new Event('input')); return 1; })()");

    // Leaving лендинг for shop and expanding лендинг again asks for its conversations again.
    await hostSays(app, { type: 'shell.projects', items: PROJECTS, current: B });
    await hostSays(app, { type: 'shell.sessions', items: [conv('b1', 'Календарь')], current: '' },
      `document.querySelectorAll('#projects .conv.fresh').length === 1`);
    assert.deepEqual((await app.page.eval(ROWS)).slice(0, 4), [
      'project лендинг', 'project shop cur open', 'conv Новая беседа sel', 'conv Календарь',
    ], 'the fresh row heads the current project while no conversation is open');
    assert.deepEqual(await app.page.eval(CRUMBS), ['shop', '', '']);
    await clickAt(app, `${rowWith('лендинг')}.querySelector('.sb-chev')`);
    await app.host.waitFor((m) => m.type === 'shell.listSessions' && m.path === A);

    // A project without conversations: its summary and a row that starts one.
    await hostSays(app, { type: 'shell.projectSessions', path: A, items: [], files: 12 },
      `${rowWith('Начать беседу')} !== undefined`);
    assert.deepEqual((await app.page.eval(ROWS)).slice(0, 3), ['project лендинг open', 'note 0 бесед · 12 файлов', 'conv Начать беседу']);
    await clickAt(app, rowWith('Начать беседу'));
    await app.host.waitFor((m) => m.type === 'shell.openProject' && m.path === A);

    // No current project: the inert new-project row and the fresh conversation come first.
    await hostSays(app, { type: 'shell.projects', items: PROJECTS.slice(1), current: '' },
      `${rowWith('Новый проект')} !== undefined`);
    assert.deepEqual((await app.page.eval(ROWS)).slice(0, 3), ['project Новый проект cur', 'conv Новая беседа sel', 'project shop open']);
    assert.deepEqual(await app.page.eval(CRUMBS), ['Zorevo RI', '', '']);
    const before = app.host.received.length;
    await clickAt(app, rowWith('Новый проект'));
    await clickAt(app, rowWith('Новая беседа'));
    await sleep(300);
    assert.deepEqual(app.host.received.slice(before), [], 'the fresh rows have no action');

    // The host's list may be empty while a project is current.
    await hostSays(app, { type: 'shell.projects', items: [], current: A },
      "document.querySelector('#projects .sb-note') !== null");
    assert.deepEqual(await app.page.eval(ROWS), ['note Проектов пока нет — начните беседу, папка появится сама']);

    // New conversation row, the "+" menu of the section head, connectors.
    await clickAt(app, $('#newChat'));
    await app.host.waitFor((m) => m.type === 'newTab');
    await clickAt(app, $('#openProject'));
    assert.deepEqual(await app.page.eval(MENUS), [['Новый проект', 'Открыть папку…']]);
    const [plus, menu] = await app.page.eval("[document.getElementById('openProject').getBoundingClientRect().toJSON(), document.querySelector('.menu').getBoundingClientRect().toJSON()]");
    assert.deepEqual([Math.round(menu.left), Math.round(menu.top)], [Math.round(plus.left), Math.round(plus.bottom + 4)]);
    await clickAt(app, "[...document.querySelectorAll('.menu .mi')][0]");
    await app.host.waitFor((m) => m.type === 'shell.newProject');
    await clickAt(app, $('#connectorsBtn'));
    await app.host.waitFor((m) => m.type === 'connectors');
    assert.equal(await app.page.eval("document.querySelector('#newChat kbd').textContent"), 'Ctrl+N');
  } finally {
    await app.close();
  }
});

test('host text is shown as text and a stored expansion loads at start', async () => {
  const app = await startApp();
  try {
    await app.host.waitFor((m) => m.type === 'shell.apps');
    await app.page.eval(`localStorage.setItem('zezodo.tree', ${JSON.stringify(JSON.stringify({ [B]: true, [A]: false }))})`);
    await app.page.eval('location.reload(), 1');
    await app.host.waitFor((m) => m.type === 'shell.apps' && app.host.received.filter((x) => x.type === 'shell.apps').length === 2);
    const hostile = '<img src=x onerror="window.hacked=1">';
    await app.host.send({ type: 'shell.projects', items: [{ path: A, name: hostile }, { path: B, name: 'shop' }], current: A });
    await app.host.waitFor((m) => m.type === 'shell.listSessions' && m.path === B);
    await app.host.send({ type: 'shell.sessions', items: [conv('a1', hostile)], current: 'a1' });
    await app.page.waitFor(`document.getElementById('crumbChat').textContent === ${JSON.stringify(hostile)}`);
    assert.deepEqual(await app.page.eval(ROWS), [`project ${hostile} cur`, 'project shop open', 'note Загружаю…']);
    assert.equal(await app.page.eval('window.hacked === undefined && document.querySelector("#side img, #crumbs img") === null'), true);
  } finally {
    await app.close();
  }
});
