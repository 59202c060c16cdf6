// The preview pane against the scripted host: the host's messages drive the stage, and a page
// in the frame (served here) plays the intermediary's script by posting `kv` answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import {
  RECORDING_PAGE, buildDir, fromFrame, frameGot, serveSite, sleep, waitFrame,
} from './pane-helpers.mjs';

const ui = `JSON.stringify((() => {
  const $ = (id) => document.getElementById(id);
  return {
    pane: document.getElementById('app').classList.contains('pane-open'),
    view: document.querySelector('#pane .view.on')?.id,
    url: $('url').value,
    src: $('frame').getAttribute('src'),
    stage: ['noPreview', 'deviceFrame', 'previewState'].filter((id) => !$(id).hidden),
    pick: $('pick').disabled ? 'off' : $('pick').classList.contains('on') ? 'on' : 'ready',
    design: $('design').disabled ? 'off' : $('design').classList.contains('on') ? 'on' : 'ready',
    shot: !$('shot').disabled,
    pdf: $('pdf').disabled ? 'off' : 'on',
    pdfText: $('pdf').textContent.trim(),
    pdfHl: $('pdf').classList.contains('hl'),
    pins: $('pinsSend').hidden ? 0 : Number($('pinsN').textContent),
    mode: document.querySelector('#pvTabs [data-mode].on')?.dataset.mode,
    notice: $('pdfToast').hidden ? null : $('pdfToast').textContent.replace('×', '').trim(),
  };
})())`;
const state = async (app) => JSON.parse(await app.page.eval(ui));
// cond: an expression over the state `s`, evaluated in the page.
const waitState = (app, cond) => app.page.waitFor(`((s) => ${cond})(JSON.parse(${ui}))`);
const ofType = (type) => (m) => m.type === type;

async function ready() {
  const app = await startApp({ buildDir });
  await app.host.waitFor(ofType('shell.ready'), 15000);
  return app;
}

test('a previewed page: quiet loading, picking and design mode with pins', async () => {
  const site = await serveSite({ '/': RECORDING_PAGE, '/presentations/deck/': RECORDING_PAGE });
  const app = await ready();
  try {
    assert.deepEqual((await state(app)).stage, ['noPreview']);
    await app.host.send({ type: 'shell.preview', url: `${site.origin}/`, origin: 'http://localhost:5173', quiet: true });
    await waitState(app, `s.stage[0] === 'deviceFrame'`);
    let s = await state(app);
    assert.equal(s.pane, false, 'a quiet preview leaves the pane closed');
    assert.equal(s.url, 'http://localhost:5173');
    assert.equal(s.src, `${site.origin}/`);
    assert.deepEqual([s.pick, s.design, s.shot, s.pdf, s.pdfHl, s.mode], ['off', 'off', true, 'on', false, 'site']);
    await waitFrame(app, `${site.origin}/`);
    await app.page.click('#viewSeg [data-view="preview"]');
    await waitState(app, `s.pane`);
    await sleep(400); // the pane's column slides in

    await fromFrame(app, { kv: true, type: 'pickerReady' });
    await fromFrame(app, { kv: true, type: 'designReady' });
    await waitState(app, `s.pick === 'ready' && s.design === 'ready'`);

    // Picking: the element goes to the host for the chat; the page's Esc ends picking.
    await app.page.click('#pick');
    await waitState(app, `s.pick === 'on'`);
    const info = { tag: 'h1', selector: 'h1#t' };
    await fromFrame(app, { kv: true, type: 'picked', info });
    assert.deepEqual(await app.host.waitFor(ofType('shell.attachElement')), { type: 'shell.attachElement', info });
    await waitState(app, `s.pick === 'ready'`);
    await app.page.click('#pick');
    await fromFrame(app, { kv: true, type: 'pickEnd' });
    await waitState(app, `s.pick === 'ready'`);

    // A message that does not come from the frame, or whose kv is not exactly true, is ignored.
    await app.page.eval(`window.postMessage({ kv: true, type: 'picked', info: { from: 'window' } }, '*')`);
    await fromFrame(app, { kv: 'true', type: 'picked', info: { from: 'frame' } });
    // Nor is an element the page offers while the user is not picking.
    await fromFrame(app, { kv: true, type: 'picked', info: { from: 'unasked' } });
    await sleep(300);
    assert.equal(app.host.received.filter(ofType('shell.attachElement')).length, 1);

    // Design mode switches picking off; text edits and pins go to the host.
    await app.page.click('#pick');
    await app.page.click('#design');
    await waitState(app, `s.design === 'on' && s.pick === 'ready'`);
    await fromFrame(app, { kv: true, type: 'textEdit', old: 'Старый', new: 'Новый', info: { tag: 'p' } });
    await fromFrame(app, { kv: true, type: 'textEdit', old: null, new: 'x', info: {} });
    assert.deepEqual(await app.host.waitFor(ofType('shell.textEdit')),
      { type: 'shell.textEdit', old: 'Старый', new: 'Новый', info: { tag: 'p' } });
    const pins = Array.from({ length: 45 }, (_, i) => ({ n: i + 1, note: `метка ${i + 1}` }));
    await fromFrame(app, { kv: true, type: 'pins', items: pins });
    await waitState(app, `s.pins === 30`);

    // The page reloaded: its pins are gone and it is put into design mode again.
    await fromFrame(app, { kv: true, type: 'designReady' });
    await waitState(app, `s.pins === 0 && s.design === 'on'`);
    await fromFrame(app, { kv: true, type: 'pins', items: pins.slice(0, 2) });
    await waitState(app, `s.pins === 2`);
    await app.page.click('#pinsSend');
    assert.deepEqual(await app.host.waitFor(ofType('shell.sendPins')), { type: 'shell.sendPins', items: pins.slice(0, 2) });
    await waitState(app, `s.pins === 0 && s.design === 'ready'`);
    const got = await frameGot(app);
    assert.deepEqual(got.slice(-5), [
      { kv: 'pick', on: false }, { kv: 'design', on: true }, { kv: 'design', on: true },
      { kv: 'pinsClear' }, { kv: 'design', on: false },
    ]);
    assert.equal(app.host.received.filter(ofType('shell.textEdit')).length, 1);

    // A presentation highlights the PDF button and marks its tab; any other page removes it.
    await app.host.send({ type: 'shell.preview', url: `${site.origin}/presentations/deck/` });
    await waitState(app, `s.pdfHl && s.mode === 'deck' && s.pane && s.view === 'v-preview'`);
    s = await state(app);
    assert.equal(s.url, `${site.origin}/presentations/deck/`, 'without an origin the address is the url');
    assert.deepEqual([s.pick, s.design], ['off', 'off'], 'a new page must say again that it can pick');
    await app.host.send({ type: 'shell.preview', url: `${site.origin}/` });
    await waitState(app, `!s.pdfHl && s.mode === 'site'`);
    await app.host.send({ type: 'shell.preview', origin: 'http://x' });
    await sleep(200);
    assert.equal((await state(app)).url, `${site.origin}/`, 'a preview without url is ignored');
  } finally {
    await app.close();
    await site.close();
  }
});

test('screenshot and PDF ask the page where it is, then the host; notices of the result', async () => {
  const site = await serveSite({ '/': RECORDING_PAGE, '/a/b': RECORDING_PAGE });
  const foreign = await serveSite({ '/': '<!doctype html><p>чужой сайт</p>' });
  const app = await ready();
  try {
    await app.host.send({ type: 'shell.preview', url: `${site.origin}/a/b?x=1` });
    await waitState(app, `s.shot && s.pdf === 'on'`);
    await waitFrame(app, `${site.origin}/a/b?x=1`);
    await sleep(400); // the pane's column slides in

    // Both waits pending: the one answer serves the screenshot; the PDF goes after 800 ms with
    // the frame's own address path.
    await app.page.click('#device button[title="Телефон"]');
    await app.page.click('#pdf');
    await app.page.click('#pdf');
    await app.page.click('#shot');
    await waitState(app, `s.pdfText === 'Готовлю…' && s.pdf === 'off' && !s.shot`);
    await fromFrame(app, { kv: true, type: 'where', path: '/a/c', scrollX: 0, scrollY: 120 });
    const shot = await app.host.waitFor(ofType('shell.screenshot'));
    assert.deepEqual(shot, {
      type: 'shell.screenshot', origin: `${site.origin}/a/b?x=1`, path: '/a/c', scrollX: 0, scrollY: 120,
      width: 390, height: shot.height, mobile: true,
    });
    assert.ok(shot.height > 100);
    const pdf = await app.host.waitFor(ofType('shell.exportPdf'), 3000);
    assert.deepEqual(pdf, { type: 'shell.exportPdf', origin: `${site.origin}/a/b?x=1`, path: '/a/b?x=1' });
    await sleep(900);
    assert.equal(app.host.received.filter(ofType('shell.exportPdf')).length, 1, 'two quick presses, one export');
    const asked = (await frameGot(app)).filter((m) => m.kv === 'where').length;
    assert.equal(asked, 2);

    // The host drives the busy looks; the notice strip shows the outcome.
    await app.host.send({ type: 'shell.shotDone' });
    await waitState(app, `s.shot`);
    await app.host.send({ type: 'shell.pdfBusy', on: false });
    await waitState(app, `s.pdfText === 'PDF' && s.pdf === 'on'`);
    await app.host.send({ type: 'shell.pdfDone', name: 'site.pdf', pages: 1, size: 300, abs: '/home/u/site/site.pdf' });
    await waitState(app, `s.notice === 'PDF готов: site.pdf · 1 страница, 1 КБПоказать в папке'`);
    await app.page.click('#pdfToast .reveal');
    assert.deepEqual(await app.host.waitFor(ofType('shell.reveal')), { type: 'shell.reveal', path: '/home/u/site/site.pdf' });
    await app.host.send({ type: 'shell.pdfError', text: 'печать не удалась' });
    await waitState(app, `s.notice === 'печать не удалась'`);
    assert.equal(await app.page.eval(`document.getElementById('pdfToast').classList.contains('error')`), true);
    await app.page.click('#pdfToast .toast-x');
    await waitState(app, `s.notice === null`);

    // A page that asks for a PDF on its own, with no key or click of the user, is not heard.
    await fromFrame(app, { kv: true, type: 'pdf' });
    await sleep(500);
    assert.equal(app.host.received.filter(ofType('shell.exportPdf')).length, 1);

    // A foreign address typed by the user shows without picking; its screenshot goes after the
    // wait without a path. The tablet is not a phone.
    await app.page.click('#device button[title="Планшет"]');
    await app.page.eval(`(() => { const u = document.getElementById('url'); u.focus(); u.value = ${JSON.stringify(`${foreign.origin}/`)}; })()`);
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await waitState(app, `s.src === '${foreign.origin}/' && s.url === '${foreign.origin}/'`);
    await sleep(500);
    const before = app.host.received.filter(ofType('shell.screenshot')).length;
    await app.host.send({ type: 'shell.shotDone' });
    await waitState(app, `s.shot && s.pick === 'off' && s.design === 'off'`);
    await app.page.click('#shot');
    const second = await app.host.waitFor((m) => m.type === 'shell.screenshot'
      && app.host.received.filter(ofType('shell.screenshot')).length > before, 3000);
    assert.deepEqual(second, {
      type: 'shell.screenshot', origin: `${foreign.origin}/`, width: 820, height: second.height, mobile: false,
    });

    // Addresses that would run in this page's rights never reach the frame.
    await app.page.eval(`document.getElementById('url').value = 'javascript:parent.__ZEZODO__'`);
    await app.page.click('#url');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await waitState(app, `s.notice && s.notice.startsWith('Этот адрес не открыть в предпросмотре')`);
    assert.equal((await state(app)).src, `${foreign.origin}/`);

    await app.page.eval(`document.getElementById('url').value = '  http://example.org/x  '`);
    await app.page.click('#external');
    assert.deepEqual(await app.host.waitFor(ofType('shell.external')), { type: 'shell.external', url: 'http://example.org/x' });
  } finally {
    await app.close();
    await site.close();
    await foreign.close();
  }
});

test('nothing running, the server state box, and device widths', async () => {
  const site = await serveSite({ '/': RECORDING_PAGE });
  const app = await ready();
  try {
    await app.host.send({ type: 'shell.preview', url: `${site.origin}/` });
    await waitState(app, `s.stage[0] === 'deviceFrame' && s.pane`);
    const width = (w) => app.page.eval(`(() => {
      document.querySelector('#device button[title="${w}"]').click();
      const f = document.getElementById('frame').getBoundingClientRect();
      const box = document.getElementById('stage').getBoundingClientRect();
      const full = document.getElementById('stage').clientWidth;
      return [Math.round(f.width) === full ? 'full' : Math.round(f.width), Math.round(f.top - box.top),
        document.querySelector('#device button.on').title, getComputedStyle(document.getElementById('frame')).borderRadius];
    })()`);
    assert.deepEqual(await width('Планшет'), [820, 16, 'Планшет', '14px']);
    assert.deepEqual(await width('Телефон'), [390, 16, 'Телефон', '14px']);
    assert.deepEqual(await width('Компьютер'), ['full', 0, 'Компьютер', '0px']);

    await app.host.send({ type: 'shell.previewStatus', state: 'fixing', text: 'Порт занят' });
    await waitState(app, `s.stage[0] === 'previewState'`);
    const box = () => app.page.eval(`JSON.stringify(['psSpin', 'psTitle', 'psText', 'psRetry'].map((id) => {
      const el = document.getElementById(id);
      return el.hidden ? null : el.textContent;
    }))`);
    assert.equal(await box(), JSON.stringify(['', 'Агент чинит запуск', 'Порт занят', null]));
    let s = await state(app);
    assert.deepEqual([s.pick, s.design, s.shot, s.pdf], ['off', 'off', false, 'off']);
    await app.host.send({ type: 'shell.previewStatus', state: 'failed', text: 'npm упал' });
    await app.page.waitFor(`!document.getElementById('psRetry').hidden`);
    assert.equal(await box(), JSON.stringify([null, 'Предпросмотр не запустился', 'npm упал', 'Попробовать снова']));
    await app.page.click('#psRetry');
    await app.host.waitFor(ofType('preview'));

    await app.host.send({ type: 'shell.previewIdle', name: 'Сайт', can: false });
    await waitState(app, `s.stage[0] === 'noPreview'`);
    s = await state(app);
    assert.deepEqual([s.url, s.src, s.shot, s.pdf, s.mode], ['', 'about:blank', false, 'off', 'site']);
    const placeholder = () => app.page.eval(`JSON.stringify([document.getElementById('npTitle').textContent,
      document.getElementById('npText').textContent, document.getElementById('startPreview').hidden])`);
    assert.equal(await placeholder(), JSON.stringify(['«Сайт» не запущен', '', true]));
    await app.host.send({ type: 'shell.previewIdle', text: 'Нажмите «Запустить проект»', can: true });
    await app.page.waitFor(`!document.getElementById('startPreview').hidden`);
    assert.equal(await placeholder(), JSON.stringify(['Предпросмотра пока нет', 'Нажмите «Запустить проект»', false]));
    await app.page.click('#startPreview');
    await app.host.waitFor((m) => m.type === 'preview' && app.host.received.filter(ofType('preview')).length === 2);
  } finally {
    await app.close();
    await site.close();
  }
});
