import test from 'node:test';
import assert from 'node:assert/strict';
import {
  exportPdfMessage, frameAddress, idleTitle, isPresentation, keptPins, pageAnswer, pdfDoneTail,
  pdfSizeText, screenshotMessage, stateTitle,
} from '../app/preview-rules.js';
import { createSiteFollow, SETTLE_MS, ANSWER_MS } from '../app/preview-reload.js';
import { createWhereWaits } from '../app/preview-waits.js';

test('PDF sizes in КБ below a megabyte, else in МБ with one decimal', () => {
  const cases = [
    [0, '1 КБ'], [300, '1 КБ'], [1536, '2 КБ'], [1048575, '1024 КБ'], [1048576, '1.0 МБ'],
    [2621440, '2.5 МБ'], [10 * 1048576 + 1, '10.0 МБ'], ['x', '1 КБ'],
  ];
  for (const [bytes, expected] of cases) assert.equal(pdfSizeText(bytes), expected, String(bytes));
  assert.equal(pdfDoneTail(1, 300), ' · 1 страница, 1 КБ');
  assert.equal(pdfDoneTail(3, 2621440), ' · 3 страницы, 2.5 МБ');
  assert.equal(pdfDoneTail(12, 5000), ' · 12 страниц, 5 КБ');
});

test('titles of the placeholder and the server state box', () => {
  assert.equal(idleTitle('Сайт'), '«Сайт» не запущен');
  assert.equal(idleTitle(''), 'Предпросмотра пока нет');
  assert.equal(idleTitle(undefined), 'Предпросмотра пока нет');
  const states = [
    ['starting', 'Запускаю предпросмотр'], ['restarting', 'Перезапускаю предпросмотр'],
    ['fixing', 'Агент чинит запуск'], ['failed', 'Предпросмотр не запустился'], ['other', ''],
    ['toString', ''],
  ];
  for (const [state, title] of states) assert.equal(stateTitle(state), title, state);
  assert.equal(isPresentation('http://127.0.0.1:5000/presentations/deck/'), true);
  assert.equal(isPresentation('http://127.0.0.1:5000/'), false);
});

test('the frame loads web addresses only', () => {
  const cases = [
    ['http://127.0.0.1:4000/', 'http://127.0.0.1:4000/'],
    ['  https://example.org/a?b=1 ', 'https://example.org/a?b=1'],
    ['localhost:3000', 'http://localhost:3000/'],
    ['example.org/page', 'http://example.org/page'],
    ['javascript:alert(1)', null],
    ['JavaScript:void(0)', null],
    ['localhost:3000/a', 'http://localhost:3000/a'],
    ['zorevo://app/index.html', null],
    ['file:///etc/passwd', null],
    ['data:text/html,<b>x</b>', null],
    ['', null],
    ['   ', null],
  ];
  for (const [text, expected] of cases) assert.equal(frameAddress(text), expected, text);
});

test('only the page\'s own answers are taken, and at most 30 pins', () => {
  assert.equal(pageAnswer({ kv: true, type: 'where' }), true);
  assert.equal(pageAnswer({ kv: 'pick', on: true }), false);
  assert.equal(pageAnswer({ kv: 1, type: 'where' }), false);
  assert.equal(pageAnswer({ kv: true }), false);
  assert.equal(pageAnswer(null), false);
  const many = Array.from({ length: 45 }, (_, i) => ({ n: i + 1 }));
  assert.equal(keptPins(many).length, 30);
  assert.deepEqual(keptPins(many)[29], { n: 30 });
  assert.equal(keptPins('x'), null);
});

test('a screenshot names the page on screen, its size and the phone width', () => {
  const where = { kv: true, type: 'where', path: '/about?x=1', scrollX: 0, scrollY: 640 };
  const size = { width: 389.6, height: 700.4 };
  const cases = [
    ['phone with an answer', where, 390, {
      type: 'shell.screenshot', origin: 'http://o', path: '/about?x=1', scrollX: 0, scrollY: 640,
      width: 390, height: 700, mobile: true,
    }],
    ['tablet without an answer', null, 820, {
      type: 'shell.screenshot', origin: 'http://o', width: 390, height: 700, mobile: false,
    }],
    ['computer', { path: '/' }, 0, {
      type: 'shell.screenshot', origin: 'http://o', path: '/', width: 390, height: 700, mobile: false,
    }],
  ];
  for (const [name, answer, deviceW, expected] of cases) {
    assert.deepEqual(screenshotMessage('http://o', answer, size, deviceW), expected, name);
  }
});

test('a PDF goes for the answered path, else the frame\'s path on the same origin', () => {
  const origin = 'http://127.0.0.1:4000';
  const cases = [
    ['answered', { path: '/slides/2' }, 'http://127.0.0.1:4000/', '/slides/2'],
    ['no answer, same origin', null, 'http://127.0.0.1:4000/presentations/a/?p=1#x', '/presentations/a/?p=1'],
    ['no answer, another origin', null, 'http://example.org/page', undefined],
    ['no answer, blank frame', null, 'about:blank', undefined],
    ['an empty answered path falls back', { path: '' }, 'http://127.0.0.1:4000/x', '/x'],
  ];
  for (const [name, where, src, path] of cases) {
    const expected = { type: 'shell.exportPdf', origin };
    if (path !== undefined) expected.path = path;
    assert.deepEqual(exportPdfMessage(origin, where, src), expected, name);
  }
});

// A clock the waits can be driven by.
function fakeTimers() {
  let now = 0;
  const timers = new Map();
  let next = 1;
  return {
    setTimer: (fn, ms) => {
      timers.set(next, { fn, at: now + ms });
      return next++;
    },
    clearTimer: (id) => timers.delete(id),
    advance(ms) {
      now += ms;
      for (const [id, t] of [...timers]) {
        // A timer cleared by an earlier one in this step does not run.
        if (t.at <= now && timers.has(id)) {
          timers.delete(id);
          t.fn();
        }
      }
    },
  };
}

test('where waits: the screenshot is served first, late answers are ignored', () => {
  const clock = fakeTimers();
  let asks = 0;
  const waits = createWhereWaits({ ask: () => { asks += 1; }, ...clock });
  const got = [];
  waits.start('pdf', (a) => got.push(['pdf', a]));
  waits.start('shot', (a) => got.push(['shot', a]));
  assert.equal(waits.start('pdf', () => got.push(['second pdf'])), false, 'a pending wait is not doubled');
  assert.equal(asks, 2);
  waits.answer({ path: '/a' });
  assert.deepEqual(got, [['shot', { path: '/a' }]]);
  clock.advance(799);
  assert.equal(got.length, 1);
  clock.advance(1);
  assert.deepEqual(got[1], ['pdf', null]);
  waits.answer({ path: '/late' });
  assert.equal(got.length, 2, 'an answer after the waits ended goes nowhere');
  assert.equal(waits.pending('pdf') || waits.pending('shot'), false);
});

test('where waits: an unreachable page lets the request go on at once', () => {
  const clock = fakeTimers();
  for (const ask of [() => false, () => { throw new Error('gone'); }]) {
    const waits = createWhereWaits({ ask, ...clock });
    const got = [];
    waits.start('shot', (a) => got.push(a));
    assert.deepEqual(got, [null]);
    assert.equal(waits.pending('shot'), false);
    clock.advance(1000);
    assert.deepEqual(got, [null], 'the ended wait does not fire again');
  }
});

test('the preview follows changed files: one reload per burst, by the page or else by the window', () => {
  const cases = [
    // [name, page reachable, page answers, stage shows the site, changes, expected log]
    ['a burst of changes reloads once, by the page', true, true, true, 3, ['ask']],
    ['a page that never answers is reloaded by the window', true, false, true, 1, ['ask', 'frame']],
    ['an unreachable page is reloaded by the window at once', false, false, true, 1, ['ask', 'frame']],
    ['nothing shown: nothing reloads', true, true, false, 2, []],
  ];
  for (const [name, reachable, answers, shown, changes, want] of cases) {
    const clock = fakeTimers();
    const log = [];
    const follow = createSiteFollow({
      ask: () => {
        log.push('ask');
        if (answers) clock.setTimer(() => follow.reloading(), 50);
        return reachable;
      },
      reloadFrame: () => log.push('frame'),
      canReload: () => shown,
      ...clock,
    });
    for (let i = 0; i < changes; i += 1) {
      follow.changed();
      clock.advance(SETTLE_MS - 100);
    }
    assert.deepEqual(log, [], `${name}: nothing before the changes settle`);
    clock.advance(100);
    clock.advance(ANSWER_MS + 100);
    assert.deepEqual(log, want, name);
  }
});

test('a reload pending for a page that went away is dropped', () => {
  const clock = fakeTimers();
  const log = [];
  const follow = createSiteFollow({ ask: () => log.push('ask'), reloadFrame: () => log.push('frame'), canReload: () => true, ...clock });
  follow.changed();
  follow.reset();
  clock.advance(SETTLE_MS + ANSWER_MS + 100);
  assert.deepEqual(log, []);
});
