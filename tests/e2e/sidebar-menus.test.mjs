// The side bar's menus in the application with a scripted host: the project menu with its
// open-in items and arrow keys, the conversation menu with its prompt and confirmation, the file
// menu that the file tree asks for, and copying a path.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { $, MENUS, ROWS, clickAt, key, rowWith, sentOf } from './sidebar-helpers.mjs';
import { sleep, withModule } from './main-probe.mjs';

const A = '/home/anna/Zezodo/site';
const B = '/home/anna/Zezodo/shop';
const APPS = [
  { id: 'code', name: 'Code', icon: '', terminal: false, system: false },
  { id: 'zed', name: 'Zed', icon: '', terminal: false, system: false },
  { id: 'kitty', name: 'Kitty', icon: '', terminal: true, system: false },
  { id: 'finder', name: 'Finder', icon: '', terminal: false, system: true },
];
const OPEN_IN = ['Открыть терминал здесь', 'Открыть в', 'Внешний терминал', 'Показать в папке', '—', 'Скопировать путь'];

const menuItem = (label) => `[...document.querySelectorAll('.menu .mi')].find((el) => el.querySelector('.mi-t').textContent === ${JSON.stringify(label)})`;
const dialogText = "(() => { const v = document.querySelector('.ask-veil'); return v ? v.querySelector('.ask-text').textContent : null; })()";

async function setUp(app) {
  await app.host.waitFor((m) => m.type === 'shell.apps');
  await app.host.send({ type: 'shell.apps', items: APPS });
  await app.host.send({ type: 'shell.projects', items: [{ path: A, name: 'site' }, { path: B, name: 'shop' }], current: A });
  await app.host.send({ type: 'shell.sessions', items: [{ id: 's1', title: 'Шапка' }, { id: 's2', title: '' }], current: 's1' });
  await app.host.send({ type: 'shell.projectSessions', path: B, items: [{ id: 'b1', title: 'Оплата' }] });
  await app.page.waitFor("document.querySelectorAll('#projects .conv').length === 2");
  await clickAt(app, `${rowWith('shop')}.querySelector('.sb-chev')`);
  await app.page.waitFor(`${rowWith('Оплата')} !== undefined`);
}

// Waits until a message of the type arrives after the `from`-th received one.
const nextSent = (app, type, from) => app.host.waitFor((m) => m.type === type && app.host.received.indexOf(m) >= from);

test('project menu: items, placement, arrow keys, open-in and removal', async () => {
  const app = await startApp();
  try {
    await setUp(app);
    await clickAt(app, `${rowWith('site')}.querySelector('.sb-more')`);
    assert.deepEqual(await app.page.eval(MENUS), [['Новая беседа здесь', 'Переименовать…', '—', ...OPEN_IN, '—', 'Убрать из списка', 'Удалить проект…']]);
    const [more, menu] = await app.page.eval(`[${rowWith('site')}.querySelector('.sb-more').getBoundingClientRect().toJSON(), document.querySelector('.menu').getBoundingClientRect().toJSON()]`);
    assert.deepEqual([Math.round(menu.left), Math.round(menu.top)], [Math.round(more.left), Math.round(more.bottom + 4)], 'under the button');
    assert.deepEqual(await app.page.eval(`[${menuItem('Открыть терминал здесь')}.title, ${menuItem('Скопировать путь')}.title, ${menuItem('Убрать из списка')}.title, ${menuItem('Убрать из списка')}.classList.contains('danger')]`),
      ['~/Zezodo/site', '~/Zezodo/site', 'Папка и беседы на диске останутся', true]);

    // Down four times, Right: the editors' submenu with its first editor highlighted; Left closes it.
    for (let i = 0; i < 4; i += 1) await key(app, 'ArrowDown');
    await key(app, 'ArrowRight');
    assert.deepEqual((await app.page.eval(MENUS))[1], ['>Code', 'Zed']);
    assert.equal((await app.page.eval(MENUS))[0][4], '>Открыть в');
    await key(app, 'ArrowLeft');
    assert.equal((await app.page.eval(MENUS)).length, 1);
    await key(app, 'ArrowRight');
    let from = app.host.received.length;
    await key(app, 'Enter');
    assert.deepEqual(await nextSent(app, 'shell.openWith', from), { type: 'shell.openWith', app: 'code', path: A });
    assert.equal(await app.page.eval('document.querySelectorAll(".menu").length'), 0, 'running an item closes the menu');

    // The external terminal opens in the folder; Finder reveals it; Esc closes; removal.
    const cases = [
      [['Внешний терминал', 'Kitty'], { type: 'shell.openWith', app: 'kitty', path: A }],
      [['Показать в папке'], { type: 'shell.reveal', path: A }],
      [['Новая беседа здесь'], { type: 'shell.openProject', path: A }],
      [['Убрать из списка'], { type: 'shell.removeProject', path: A }],
    ];
    for (const [labels, expected] of cases) {
      await clickAt(app, rowWith('site'), 'right');
      from = app.host.received.length;
      for (const label of labels) await clickAt(app, menuItem(label));
      assert.deepEqual(await nextSent(app, expected.type, from), expected, labels.join(' › '));
    }
    await clickAt(app, rowWith('site'), 'right');
    await key(app, 'Escape');

    // Renaming asks for the name, pre-filled, and sends what was typed.
    await clickAt(app, rowWith('site'), 'right');
    await clickAt(app, menuItem('Переименовать…'));
    assert.equal(await app.page.waitFor(`document.querySelector('.ask-veil .ask-input')?.value`), 'site');
    await app.page.eval(`(document.querySelector('.ask-veil .ask-input').value = ' Кофейня ', 1)`);
    from = app.host.received.length;
    await key(app, 'Enter');
    assert.deepEqual(await nextSent(app, 'shell.renameProject', from), { type: 'shell.renameProject', path: A, name: 'Кофейня' });
    assert.equal(await app.page.eval('document.querySelectorAll(".menu").length'), 0);

    // Copying puts the full path on the clipboard, not the "~" form of the tooltip.
    await clickAt(app, rowWith('site'), 'right');
    await clickAt(app, menuItem('Скопировать путь'));
    await clickAt(app, $('#search'));
    for (const type of ['rawKeyDown', 'keyUp']) {
      await app.cdp.Input.dispatchKeyEvent({ type, key: 'v', code: 'KeyV', modifiers: 2, commands: type === 'keyUp' ? [] : ['paste'] });
    }
    await app.page.waitFor("document.getElementById('search').value !== ''");
    assert.equal(await app.page.eval("document.getElementById('search').value"), A);
    await app.page.eval("(() => { const s = document.getElementById('search'); s.value = ''; s.dispatchEvent(new Event('input')); return 1; })()");

    // Without editors or terminals, their items are absent.
    await app.host.send({ type: 'shell.apps', items: [] });
    await sleep(200);
    await clickAt(app, rowWith('shop'), 'right');
    assert.deepEqual(await app.page.eval(MENUS), [['Новая беседа здесь', 'Переименовать…', '—', 'Открыть терминал здесь', 'Показать в папке', '—', 'Скопировать путь', '—', 'Убрать из списка', 'Удалить проект…']]);
  } finally {
    await app.close();
  }
});

test('conversation menu: open, rename with a prompt, delete after confirmation', async () => {
  const app = await startApp();
  try {
    await setUp(app);
    await clickAt(app, rowWith('Оплата'), 'right');
    assert.deepEqual(await app.page.eval(MENUS), [['Открыть']], 'another project: only opening');
    let from = app.host.received.length;
    await clickAt(app, menuItem('Открыть'));
    assert.deepEqual(await nextSent(app, 'shell.openSession', from), { type: 'shell.openSession', id: 'b1', path: B });

    await clickAt(app, rowWith('Шапка'), 'right');
    assert.deepEqual(await app.page.eval(MENUS), [['Открыть', 'Переименовать…', '—', 'Удалить беседу']]);
    await clickAt(app, menuItem('Переименовать…'));
    await app.page.waitFor(dialogText);
    assert.deepEqual(await app.page.eval("[document.querySelector('.ask-text').textContent, document.querySelector('.ask-input').value, document.activeElement.className]"),
      ['Название беседы', 'Шапка', 'ask-input']);
    await app.page.type('  Новая шапка  ');
    from = app.host.received.length;
    await key(app, 'Enter');
    assert.deepEqual(await nextSent(app, 'shell.renameSession', from), { type: 'shell.renameSession', id: 's1', title: 'Новая шапка' });

    // A blank answer and a cancelled prompt send nothing.
    for (const finish of ['blank', 'Escape']) {
      await clickAt(app, rowWith('Шапка'), 'right');
      await clickAt(app, menuItem('Переименовать…'));
      await app.page.waitFor(dialogText);
      if (finish === 'blank') {
        await app.page.eval("(document.querySelector('.ask-input').value = '   ', 1)");
        await key(app, 'Enter');
      } else {
        await key(app, 'Escape');
      }
      await app.page.waitFor(`${dialogText} === null`);
    }

    // Deleting names the conversation ("Новая беседа" when untitled) and asks first.
    for (const [answer, expected] of [['.ask-no', 0], ['.ask-yes', 1]]) {
      await clickAt(app, rowWith('Новая беседа'), 'right');
      await clickAt(app, menuItem('Удалить беседу'));
      await app.page.waitFor(dialogText);
      assert.equal(await app.page.eval(dialogText), 'Удалить беседу «Новая беседа»? Переписку не вернуть.');
      await clickAt(app, $(answer));
      await sleep(300);
      assert.equal(sentOf(app, 'shell.deleteSession').length, expected);
    }
    assert.deepEqual(sentOf(app, 'shell.renameSession').length, 1);
    assert.deepEqual(sentOf(app, 'shell.deleteSession'), [{ type: 'shell.deleteSession', id: 's2' }]);
    assert.deepEqual(await app.page.eval(ROWS), ['project site cur open', 'conv Шапка sel', 'conv Новая беседа', 'project shop open', 'conv Оплата'],
      'the list changes only when the host says so');
  } finally {
    await app.close();
  }
});

test('file menu for tree entries and the project folder', async () => {
  const app = await startApp();
  try {
    await setUp(app);
    const open = (entry) => app.page.eval(withModule('hub.js', `(m.emit('file-menu', { entry: ${JSON.stringify(entry)}, x: 300, y: 300 }), 1)`));
    await open({ path: 'src/app.js', name: 'app.js', dir: false });
    assert.deepEqual(await app.page.eval(MENUS), [['Добавить в чат', 'Открыть в редакторе', '—', 'Новый файл', 'Новая папка', '—',
      ...OPEN_IN, 'Скопировать относительный путь', '—', 'Переименовать', 'Удалить']]);
    assert.deepEqual(await app.page.eval(`[...document.querySelectorAll('.menu .mi-k')].map((k) => k.textContent)`), ['F2', 'Delete']);
    let from = app.host.received.length;
    await clickAt(app, menuItem('Добавить в чат'));
    assert.deepEqual(await nextSent(app, 'shell.attachPaths', from), { type: 'shell.attachPaths', paths: [`${A}/src/app.js`] });
    await open({ path: 'src/app.js', name: 'app.js', dir: false });
    from = app.host.received.length;
    await clickAt(app, menuItem('Открыть в редакторе'));
    assert.deepEqual(await nextSent(app, 'shell.readFile', from), { type: 'shell.readFile', path: 'src/app.js' });
    await open({ path: 'src', name: 'src', dir: true });
    from = app.host.received.length;
    await clickAt(app, menuItem('Внешний терминал'));
    await clickAt(app, menuItem('Kitty'));
    assert.deepEqual(await nextSent(app, 'shell.openWith', from), { type: 'shell.openWith', app: 'kitty', path: `${A}/src` });
    await open({ path: '', name: '', dir: true });
    assert.deepEqual(await app.page.eval(MENUS), [['Новый файл', 'Новая папка', '—', ...OPEN_IN]]);
    await key(app, 'Escape');
  } finally {
    await app.close();
  }
});
