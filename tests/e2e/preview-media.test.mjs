// The server log tab, the preview's presentations and pictures, and the agent's view, against
// the scripted host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { buildDir, serveSite, RECORDING_PAGE, sleep } from './pane-helpers.mjs';

const ofType = (type) => (m) => m.type === type;
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

async function ready() {
  const app = await startApp({ buildDir, frontendDir: process.env.ZR_E2E_FRONTEND_DIR || undefined });
  await app.host.waitFor(ofType('shell.ready'), 15000);
  return app;
}
const serverTab = `JSON.stringify((() => {
  const tabs = [...document.querySelectorAll('#ttabs .ttab')].map((t) => t.textContent);
  const box = document.querySelector('#terms .server-tab');
  return {
    tabs,
    bar: box && !box.querySelector('.server-bar').hidden ? box.querySelector('.server-status').textContent : null,
    stopOff: box ? box.querySelector('.server-bar .btn:last-child').disabled : null,
    text: box ? [...box.querySelectorAll('.xterm-rows > div')].map((r) => r.textContent.trimEnd()).filter(Boolean) : [],
  };
})())`;
const term = async (app) => JSON.parse(await app.page.eval(serverTab));
const untilTerm = (app, cond) => app.page.waitFor(`((s) => ${cond})(JSON.parse(${serverTab}))`, 15000);

test('the server tab: created by a log, its bar, watching, another project drops it', async () => {
  const app = await ready();
  try {
    const watches = () => app.host.received.filter(ofType('shell.serverWatch')).map((m) => m.on);
    await app.host.send({ type: 'shell.projects', items: [{ path: '/p/a', name: 'a' }], current: '/p/a' });
    await app.host.send({ type: 'shell.serverInfo', dir: '/p/a', running: false, port: 0 });
    await app.page.click('#viewSeg [data-view="terminal"]');
    await app.host.waitFor(ofType('shell.serverWatch'));
    await sleep(300);
    assert.deepEqual((await term(app)).tabs.filter((t) => t.startsWith('Сервер')), [], 'no log and not running: no tab');

    await app.host.send({ type: 'shell.serverLog', dir: '/p/a', text: '> vite\n\u001b[32mready\u001b[0m <b>in</b> 300 ms\n' });
    await untilTerm(app, `s.tabs[0] === 'Сервер'`);
    await app.page.click('#ttabs .ttab');
    await untilTerm(app, `s.text.includes('ready <b>in</b> 300 ms')`);
    let s = await term(app);
    assert.deepEqual([s.bar, s.stopOff], ['Сервер остановлен', true]);
    assert.equal(await app.page.eval(`document.querySelectorAll('#terms b').length`), 0);

    await app.host.send({ type: 'shell.serverInfo', dir: '/p/a', running: true, port: 5173, pid: 4242 });
    await untilTerm(app, `s.tabs[0] === 'Сервер :5173' && s.bar === 'Сервер предпросмотра · порт 5173 · PID 4242' && !s.stopOff`);
    await app.page.click('#terms .server-tab .server-bar .btn:first-of-type');
    await app.host.waitFor(ofType('shell.serverRestart'));
    await app.page.click('#terms .server-tab .server-bar .btn:last-child');
    await app.host.waitFor(ofType('shell.serverStop'));

    // The tab has no close button; leaving the Terminal view stops watching once, coming back starts it once.
    assert.equal(await app.page.eval(`document.querySelector('#ttabs .ttab').querySelector('.tab-x')`), null);
    await app.page.click('#viewSeg [data-view="code"]');
    await app.host.waitFor((m) => m.type === 'shell.serverWatch' && m.on === false);
    await app.page.click('#viewSeg [data-view="terminal"]');
    await app.page.waitFor(`document.querySelector('#pane .view.on')?.id === 'v-terminal'`);
    await sleep(300);
    assert.deepEqual(watches(), [true, false, true]);

    // Project B: A's tab goes; B's log starts in a fresh display.
    await app.host.send({ type: 'shell.projects', items: [{ path: '/p/b', name: 'b' }], current: '/p/b' });
    await untilTerm(app, `!s.tabs.some((t) => t.startsWith('Сервер'))`);
    await app.host.send({ type: 'shell.serverLog', dir: '/p/b', text: 'b started\n' });
    await untilTerm(app, `s.tabs[0] === 'Сервер'`);
    await app.page.click('#ttabs .ttab');
    await untilTerm(app, `s.text.includes('b started')`);
    assert.ok(!(await term(app)).text.some((l) => l.includes('ready')));
  } finally {
    await app.close();
  }
});

const media = `JSON.stringify((() => {
  const $ = (id) => document.getElementById(id);
  return {
    pane: $('app').classList.contains('pane-open'),
    strip: !$('pvTabs').hidden,
    tabs: [...document.querySelectorAll('#pvTabs [data-mode]')].filter((t) => !t.hidden).map((t) => t.dataset.mode),
    mode: document.querySelector('#pvTabs [data-mode].on')?.dataset.mode,
    deckN: $('deckN').hidden ? '' : $('deckN').textContent,
    imgN: $('imgN').hidden ? '' : $('imgN').textContent,
    chooser: !$('deckSel').hidden,
    src: $('frame').getAttribute('src'),
    gallery: !$('gallery').hidden,
    tiles: [...document.querySelectorAll('#galGrid .gal-tile')].map((t) => t.textContent),
    viewer: $('lightbox').hidden ? null : $('lbName').textContent,
    agent: $('agentView').hidden ? null : $('avAct').textContent + ' @ ' + $('avUrl').textContent,
    live: !$('avLive').hidden,
  };
})())`;
const look = async (app) => JSON.parse(await app.page.eval(media));
// The element itself is pressed: the pane and its strips move while they settle, and a click
// by position could land beside the button.
const press = (app, selector) => app.page.eval(`(document.querySelector(${JSON.stringify(selector)}).click(), 1)`);
const until = (app, cond) => app.page.waitFor(`((s) => ${cond})(JSON.parse(${media}))`, 15000);

test('presentations, pictures with their viewer, and the agent\'s view', async () => {
  const site = await serveSite({ '/presentations/one/': RECORDING_PAGE, '/presentations/two/': RECORDING_PAGE });
  const images = [1, 2, 3, 4, 5].map((n) => ({ url: `data:image/png;base64,${PNG.toString('base64')}`, name: `кадр ${n}.png`, abs: `/p/a/img/${n}.png` }));
  const app = await ready();
  try {
    // Presentations without a site: the first is shown quietly.
    const decks = [{ url: `${site.origin}/presentations/one/`, title: 'Раз' }, { url: `${site.origin}/presentations/two/`, title: 'Два' }];
    await app.host.send({ type: 'shell.media', decks, images: [], site: false });
    await until(app, `s.mode === 'deck' && s.src === '${decks[0].url}'`);
    let s = await look(app);
    assert.deepEqual([s.pane, s.strip, s.tabs, s.deckN, s.chooser], [false, true, ['deck'], '2', true]);
    await app.host.send({ type: 'shell.media', decks: [decks[1]], images: [], site: false });
    await until(app, `s.deckN === '' && !s.chooser`);

    // A new picture opens the gallery, even from the site.
    await app.host.send({ type: 'shell.media', decks: [], images, site: true, focus: 'images' });
    await until(app, `s.gallery && s.pane && s.tiles.length === 5`);
    s = await look(app);
    assert.deepEqual([s.tabs, s.imgN, s.mode], [['site', 'images'], '5', 'images']);
    assert.equal(await app.page.eval(`document.getElementById('shot').disabled && document.getElementById('pdf').disabled`), true);

    // The viewer wraps around and sends the picture to the chat or the folder.
    // The last tile may sit below the gallery's fold and the grid is redrawn as pictures load:
    // the tile itself is pressed.
    await app.page.eval(`(document.querySelector('#galGrid .gal-tile:last-child').click(), 1)`);
    await until(app, `s.viewer === 'кадр 5.png · 5 из 5'`);
    await app.page.key({ key: 'ArrowRight', code: 'ArrowRight' });
    await until(app, `s.viewer === 'кадр 1.png · 1 из 5'`);
    await app.page.eval(`(document.getElementById('lbPrev').click(), 1)`);
    await until(app, `s.viewer === 'кадр 5.png · 5 из 5'`);
    await app.page.eval(`(document.getElementById('lbChat').click(), 1)`);
    assert.deepEqual(await app.host.waitFor(ofType('shell.attachPaths')), { type: 'shell.attachPaths', paths: ['/p/a/img/5.png'] });
    await app.page.eval(`(document.getElementById('lbReveal').click(), 1)`);
    assert.deepEqual(await app.host.waitFor(ofType('shell.reveal')), { type: 'shell.reveal', path: '/p/a/img/5.png' });
    await app.page.key({ key: 'Escape', code: 'Escape' });
    await until(app, `s.viewer === null && s.gallery`);

    // "Сайт" asks the host.
    await press(app, '#pvTabs [data-mode="site"]');
    await app.host.waitFor(ofType('shell.siteView'));
    await app.host.send({ type: 'shell.preview', url: `${site.origin}/presentations/one/`, origin: site.origin });
    await until(app, `!s.gallery`);

    // Agent frames: another conversation's is ignored; turn 7 while the user looks at a page only
    // lights the dot; opening the tab shows it; a second frame of turn 7 redraws it.
    await app.host.send({ type: 'shell.view', sid: 's1' });
    await app.host.send({ type: 'shell.agentFrame', sid: 's2', turn: 6, image: images[0].url, action: 'чужое', url: 'http://x/' });
    await sleep(300);
    assert.equal((await look(app)).tabs.includes('agent'), false);
    await app.host.send({ type: 'shell.agentFrame', sid: 's1', turn: 7, image: images[0].url, action: 'Открыл <b>страницу</b>', url: 'http://127.0.0.1:5173/' });
    await until(app, `s.tabs.includes('agent') && s.live`);
    assert.equal((await look(app)).agent, null, 'the user\'s page stays');
    await press(app, '#pvTabs [data-mode="agent"]');
    await until(app, `s.agent === 'Открыл <b>страницу</b> @ http://127.0.0.1:5173/'`);
    await app.host.send({ type: 'shell.agentFrame', sid: 's1', turn: 7, image: images[1].url, action: 'Нажал «Купить»', url: 'http://127.0.0.1:5173/cart' });
    await until(app, `s.agent === 'Нажал «Купить» @ http://127.0.0.1:5173/cart'`);
    assert.equal(await app.page.eval(`document.getElementById('url').value`), 'http://127.0.0.1:5173/cart');
    await app.host.send({ type: 'shell.agentIdle' });
    await until(app, `!s.live`);

    // The first frame of turn 8 while the pane is closed opens it on the agent's view.
    await press(app, '#pvTabs [data-mode="site"]');
    await press(app, '#togglePane');
    await until(app, `!s.pane`);
    await app.host.send({ type: 'shell.agentFrame', sid: 's1', turn: 8, image: images[2].url, action: 'Проверил вёрстку', url: 'http://127.0.0.1:5173/' });
    await until(app, `s.pane && s.mode === 'agent' && s.agent === 'Проверил вёрстку @ http://127.0.0.1:5173/'`);
  } finally {
    await app.close();
    site.close();
  }
});
