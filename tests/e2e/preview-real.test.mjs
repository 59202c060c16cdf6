// The preview pane with the reference host: the project's own page shows in the frame through
// the host's intermediary, whose script answers picking and "where".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageHost, sleep, startWithRealHost } from './pane-helpers.mjs';

const SITE = `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>Проба</title>
<style>body { margin: 0; height: 3000px; } h1 { position: absolute; left: 40px; top: 40px; width: 300px;
height: 40px; margin: 0; font: 28px sans-serif; }</style></head>
<body><h1 id="title" class="hero">Заголовок</h1></body></html>`;

test('the project\'s index.html shows in the frame; a pick and a screenshot reach the host', async () => {
  const app = await startWithRealHost();
  try {
    const site = join(app.home, 'Zezodo', 'Проба');
    mkdirSync(site, { recursive: true });
    writeFileSync(join(site, 'index.html'), SITE);
    await app.waitSent((m) => m.type === 'shell.ready', 15000);
    await pageHost(app, { type: 'shell.openProject', path: site });

    // A plain site is served at once and shown quietly; its page says it can pick.
    const src = await app.page.waitFor(`(() => {
      const s = document.getElementById('frame').getAttribute('src');
      return /^http:\\/\\/127\\.0\\.0\\.1:\\d+\\/$/.test(s) && s;
    })()`, 20000);
    const origin = new URL(src).origin;
    assert.equal(await app.page.eval(`document.getElementById('url').value`), origin);
    await app.page.waitFor(`!document.getElementById('pick').disabled && !document.getElementById('design').disabled`, 15000);
    assert.equal(await app.page.eval(`document.getElementById('app').classList.contains('pane-open')`), false);

    await app.page.click('#viewSeg [data-view="preview"]');
    await sleep(500);
    await app.page.click('#pick');
    await app.page.waitFor(`document.getElementById('pick').classList.contains('on')`);
    const box = await app.page.eval(`(() => { const r = document.getElementById('frame').getBoundingClientRect(); return [r.left, r.top]; })()`);
    await sleep(300);
    await app.page.click({ x: box[0] + 100, y: box[1] + 60 });
    const picked = await app.waitSent((m) => m.type === 'shell.attachElement');
    assert.equal(picked.info.selector, 'h1#title');
    assert.equal(picked.info.text, 'Заголовок');
    assert.equal(picked.info.page, '/');
    await app.page.waitFor(`!document.getElementById('pick').classList.contains('on')`);

    // The phone width narrows the frame, and the screenshot says so, with where the page is.
    await app.page.click('#device button[title="Телефон"]');
    assert.equal(await app.page.eval(`Math.round(document.getElementById('frame').getBoundingClientRect().width)`), 390);
    await app.page.click('#shot');
    const shot = await app.waitSent((m) => m.type === 'shell.screenshot');
    assert.deepEqual({ ...shot, height: 0 }, {
      type: 'shell.screenshot', origin, path: '/', scrollX: 0, scrollY: 0, width: 390, height: 0, mobile: true,
    });
    await app.page.click('#device button[title="Планшет"]');
    assert.equal(await app.page.eval(`Math.round(document.getElementById('frame').getBoundingClientRect().width)`), 820);
    await app.page.click('#pdf');
    assert.deepEqual(await app.waitSent((m) => m.type === 'shell.exportPdf'), { type: 'shell.exportPdf', origin, path: '/' });
  } finally {
    await app.close();
  }
});
