import test from 'node:test';
import assert from 'node:assert/strict';
import { frameStep, mediaStep, readMedia, tabsLook, viewerCaption, wrapIndex } from '../app/media-rules.js';
import { SERVER_TERM_OPTIONS, serverBar } from '../app/terminal-rules.js';

const deck = (n) => ({ url: `http://127.0.0.1:1/presentations/${n}/`, title: `Д${n}` });
const image = (n) => ({ url: `http://127.0.0.1:1/i/${n}.png`, name: `${n}.png`, abs: `/p/${n}.png` });

test('tabs and counts', () => {
  const look = (m, frame = false) => tabsLook(readMedia(m), frame);
  assert.deepEqual(look({ decks: [deck(1), deck(2)], images: [], site: true }),
    { strip: true, site: true, deck: true, images: false, agent: false, deckCount: '2', imageCount: '' });
  assert.equal(look({ decks: [deck(1)] }).deckCount, '');
  assert.equal(look({ images: [image(1), image(2), image(3)] }).imageCount, '3');
  assert.equal(look({}).strip, false);
  assert.equal(look({}, true).strip, true);
  assert.equal(look({ decks: 'x', images: [null, { name: 'no url' }] }).strip, false);
});

test('the viewer wraps around and counts from one', () => {
  const cases = [[-1, 5, 4], [5, 5, 0], [4, 5, 4], [0, 5, 0], [12, 5, 2], [0, 0, -1]];
  for (const [i, n, expected] of cases) assert.equal(wrapIndex(i, n), expected, `${i} of ${n}`);
  assert.equal(viewerCaption(image(1), wrapIndex(5, 5), 5), '1.png · 1 из 5');
});

test('what shell.media does to the mode', () => {
  const media = (m) => readMedia(m);
  const decksOnly = media({ decks: [deck(1)] });
  const imagesOnly = media({ images: [image(1)] });
  const cases = [
    ['decks, no site, nothing shown', decksOnly, undefined, 'site', false, { mode: 'deck', quiet: true }],
    ['pictures only', imagesOnly, undefined, 'site', false, { mode: 'images', quiet: true }],
    ['focus on pictures from the site', media({ images: [image(1)], site: true }), 'images', 'site', true,
      { mode: 'images', quiet: false }],
    ['focus on decks only marks', decksOnly, 'deck', 'site', true, { mode: null, mark: 'deck' }],
    ['nothing left falls back to site', media({}), undefined, 'images', false, { mode: null, mark: 'site' }],
    ['nothing, site mode', media({}), undefined, 'site', false, { mode: null, mark: null }],
    ['a page is shown', decksOnly, undefined, 'site', true, { mode: null, mark: null, redrawGallery: false }],
    ['gallery redraws', imagesOnly, undefined, 'images', false, { mode: null, mark: null, redrawGallery: true }],
  ];
  for (const [name, m, focus, mode, pageShown, expected] of cases) {
    assert.deepEqual(mediaStep(m, focus, mode, pageShown), expected, name);
  }
});

test('agent frames of another conversation are ignored; the first of a turn is told', () => {
  assert.deepEqual(frameStep({ sid: 'b', turn: 1 }, 'a', -1), { ignore: true });
  assert.deepEqual(frameStep({ sid: 'a', turn: 7 }, 'a', -1), { ignore: false, firstOfTurn: true });
  assert.deepEqual(frameStep({ sid: 'a', turn: 7 }, 'a', 7), { ignore: false, firstOfTurn: false });
  assert.deepEqual(frameStep({ turn: 8 }, 'a', 7), { ignore: false, firstOfTurn: true });
  assert.deepEqual(frameStep({ sid: 'b', turn: 8 }, '', 7), { ignore: false, firstOfTurn: true });
});

test('the server tab\'s bar and display', () => {
  assert.deepEqual(serverBar({ running: true, port: 5173, pid: 42 }),
    { title: 'Сервер :5173', running: true, status: 'Сервер предпросмотра · порт 5173 · PID 42' });
  assert.deepEqual(serverBar({ running: true, port: 5173 }).status, 'Сервер предпросмотра · порт 5173');
  assert.deepEqual(serverBar({ running: false, port: 0 }), { title: 'Сервер', running: false, status: 'Сервер остановлен' });
  assert.equal(SERVER_TERM_OPTIONS.disableStdin, true);
  assert.equal(SERVER_TERM_OPTIONS.convertEol, true);
  assert.equal(SERVER_TERM_OPTIONS.cursorBlink, false);
  assert.equal(SERVER_TERM_OPTIONS.theme.cursor, '#0F0F11');
});
