import test from 'node:test';
import assert from 'node:assert/strict';
import {
  defaultLayout, openView, paneWidthAt, readLayout, toggleSide, togglePane,
} from '../app/layout-rules.js';

test('stored layout is laid over the defaults', () => {
  const d = defaultLayout();
  const cases = [
    ['nothing stored', null, d],
    ['empty text', '', d],
    ['unreadable text', '{side:', d],
    ['not an object', '[true]', d],
    ['JSON null', 'null', d],
    ['only pane', '{"pane":true}', { ...d, pane: true }],
    ['every field', '{"side":false,"pane":true,"view":"code","paneW":33.3}',
      { side: false, pane: true, view: 'code', paneW: 33.3 }],
    ['fields of the wrong type keep their defaults', '{"side":"no","pane":1,"view":7,"paneW":"50"}', d],
    ['an unknown view keeps the default', '{"view":"gallery"}', d],
    ['a width out of range is brought back into it', '{"paneW":5}', { ...d, paneW: 24 }],
    ['a width with many decimals keeps one', '{"paneW":51.2345}', { ...d, paneW: 51.2 }],
    ['unknown fields are left out', '{"extra":1}', d],
  ];
  for (const [name, text, expected] of cases) assert.deepEqual(readLayout(text), expected, name);
});

test('opening one region in a narrow window closes the other', () => {
  const base = { side: true, pane: false, view: 'preview', paneW: 46 };
  const cases = [
    // [name, start, operation, narrow, expected]
    ['wide: side bar toggles alone', base, (l, n) => toggleSide(l, n), false, { ...base, side: false }],
    ['wide: pane opens beside the side bar', base, (l, n) => togglePane(l, n), false, { ...base, pane: true }],
    ['narrow: pane opening closes the side bar', base, (l, n) => togglePane(l, n), true,
      { ...base, pane: true, side: false }],
    ['narrow: side bar opening closes the pane', { ...base, side: false, pane: true }, (l, n) => toggleSide(l, n), true,
      { ...base, side: true, pane: false }],
    ['narrow: closing the side bar leaves the pane', { ...base, pane: true }, (l, n) => toggleSide(l, n), true,
      { ...base, side: false, pane: true }],
    ['narrow: view opens the pane and closes the side bar', base, (l, n) => openView(l, 'preview', n), true,
      { ...base, pane: true, side: false }],
    ['the open view pressed again closes the pane', { ...base, pane: true }, (l, n) => openView(l, 'preview', n), false,
      { ...base, pane: false }],
    ['another view switches without closing', { ...base, pane: true }, (l, n) => openView(l, 'code', n), false,
      { ...base, pane: true, view: 'code' }],
    ['a closed pane opens on the view pressed', base, (l, n) => openView(l, 'terminal', n), false,
      { ...base, pane: true, view: 'terminal' }],
    ['narrow: closing the pane by its view leaves the side bar', { ...base, side: false, pane: true },
      (l, n) => openView(l, 'preview', n), true, { ...base, side: false, pane: false }],
    ['an unknown view changes nothing', base, (l, n) => openView(l, 'gallery', n), false, base],
  ];
  for (const [name, start, op, narrow, expected] of cases) {
    const before = JSON.stringify(start);
    assert.deepEqual(op(start, narrow), expected, name);
    assert.equal(JSON.stringify(start), before, `${name}: the input is left as it was`);
  }
});

test('dragging the pane edge gives a width between 24 and 70 with one decimal', () => {
  const cases = [
    [1000, 540, 46],
    [1000, 0, 70],
    [1000, -50, 70],
    [1000, 1000, 24],
    [1000, 2000, 24],
    [1280, 700, 45.3],
    [1366, 683.3, 50],
    [0, 10, 24],
  ];
  for (const [width, x, expected] of cases) {
    const got = paneWidthAt(width, x);
    assert.equal(got, expected, `${width}, ${x}`);
    assert.match(String(got), /^\d+(\.\d)?$/);
  }
});
