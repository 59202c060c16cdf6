// The preview page script under node: its pure helpers against plain objects standing for
// elements, and its message handling with a stand-in window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const dir = new URL('../kv/', import.meta.url);
const coreSrc = readFileSync(new URL('kv_core.js', dir), 'utf8');
const pageSrc = readFileSync(new URL('kv_page.js', dir), 'utf8');

const core = vm.createContext({});
vm.runInContext(coreSrc, core);

// A tiny element tree: el(tag, {id, className, attrs, text}, children).
function el(tagName, props = {}, children = []) {
  const node = {
    nodeType: 1,
    tagName: tagName.toUpperCase(),
    id: props.id || '',
    className: props.className || '',
    innerText: props.text,
    textContent: props.text ?? '',
    outerHTML: props.html,
    parentElement: null,
    children,
    childNodes: props.childNodes || children,
    getAttribute: (name) => (props.attrs && name in props.attrs ? props.attrs[name] : null),
  };
  for (const c of children) c.parentElement = node;
  return node;
}
const text = (t) => ({ nodeType: 3, textContent: t });

test('window commands are recognised and everything else is refused', () => {
  const cases = [
    [{ kv: 'pick', on: true }, { kv: 'pick', on: true }],
    [{ kv: 'pick', on: 'yes' }, { kv: 'pick', on: false }],
    [{ kv: 'design' }, { kv: 'design', on: false }],
    [{ kv: 'pinsClear', extra: 1 }, { kv: 'pinsClear' }],
    [{ kv: 'where' }, { kv: 'where' }],
    [{ kv: 'reload', url: 'https://elsewhere.invalid/' }, { kv: 'reload' }],
    [{ kv: true, type: 'where' }, null],
    [{ kv: 'eval', code: 'x' }, null],
    [{ type: 'pick' }, null],
    ['pick', null],
    [null, null],
  ];
  for (const [input, want] of cases) {
    assert.deepEqual(JSON.parse(JSON.stringify(core.kvCommand(input))), want, JSON.stringify(input));
  }
});

test('a reload comes back to the same place of the same page only', () => {
  const loc = { pathname: '/about.html', search: '?a=1', hash: '#team' };
  const note = core.kvScrollNote(loc, 10.4, 820.6);
  const cases = [
    ['the same page', note, loc, { x: 10, y: 821 }],
    ['another page', note, { pathname: '/index.html', search: '' }, null],
    ['another query', note, { pathname: '/about.html', search: '?a=2' }, null],
    ['not JSON', '{', loc, null],
    ['no numbers', JSON.stringify({ path: '/about.html?a=1', x: 'a', y: 1 }), loc, null],
    ['null', 'null', loc, null],
  ];
  for (const [name, input, where, want] of cases) {
    assert.deepEqual(JSON.parse(JSON.stringify(core.kvScrollBack(input, where))), want, name);
  }
});

test('selectors stop at the nearest id or body and tell same-tag siblings apart', () => {
  const h1 = el('h1', { className: 'title big extra' });
  const second = el('section', { className: 'hero' }, [h1]);
  const first = el('section', { className: 'hero' });
  const main = el('main', {}, [first, second]);
  const body = el('body', {}, [main]);
  el('html', {}, [body]);
  assert.equal(core.kvSelector(h1), 'body > main > section.hero:nth-of-type(2) > h1.title.big');
  assert.equal(core.kvTrail(h1), 'body > main > section.hero > h1.title');

  const link = el('a');
  const nav = el('nav', { id: '1 top' }, [link]);
  el('body', {}, [nav]);
  assert.equal(core.kvSelector(link), 'nav#\\31 \\ top > a');

  const only = el('p');
  el('body', { id: 'page' }, [only]);
  assert.equal(core.kvSelector(only), '#page > p');
});

test('identifiers are escaped like CSS.escape', () => {
  const cases = [['plain', 'plain'], ['9lives', '\\39 lives'], ['-', '\\-'], ['-1x', '-\\31 x'],
    ['a.b:c', 'a\\.b\\:c'], ['имя', 'имя'], ['a\u0000b', 'a\uFFFDb']];
  for (const [input, want] of cases) assert.equal(core.kvCssIdent(input), want, input);
});

test('descriptions keep what helps to find the element and cut long text', () => {
  const long = 'слово '.repeat(100);
  const a = el('a', { className: '__zkv-mark nav-link', text: long, html: '<a>' + 'x'.repeat(2000) + '</a>',
    attrs: { href: '/about', title: '', alt: null } });
  el('body', {}, [a]);
  const info = core.kvDescribe(a, { path: '/index.html?x=1', title: '  Главная  ' },
    { left: 10.4, top: 20.6, width: 99.5, height: 30.2 }, null);
  assert.equal(info.tag, 'a');
  assert.equal(info.selector, 'body > a.nav-link');
  assert.deepEqual(JSON.parse(JSON.stringify(info.classes)), ['nav-link']);
  assert.deepEqual(JSON.parse(JSON.stringify(info.attrs)), { href: '/about' });
  assert.equal(info.text.length, 300);
  assert.ok(info.text.endsWith('\u2026'));
  assert.equal(info.html.length, 1500);
  assert.equal(info.page, '/index.html?x=1');
  assert.equal(info.title, 'Главная');
  assert.deepEqual(JSON.parse(JSON.stringify(info.rect)), { x: 10, y: 21, width: 100, height: 30 });
  assert.equal('id' in info, false);
  assert.equal('style' in info, false);
});

test('only text with inline markup is editable in place', () => {
  const cases = [
    ['plain paragraph', el('p', { childNodes: [text('Привет')] }), true],
    ['inline markup', el('p', { childNodes: [text('Hello '), el('b', { childNodes: [text('world')] })] }), true],
    ['block inside', el('div', { childNodes: [el('div', { childNodes: [text('x')] })] }), false],
    ['inline holding a block', el('p', { childNodes: [el('span', { childNodes: [el('div')] })] }), false],
    ['white space only', el('p', { childNodes: [text('  \n ')] }), false],
    ['image', el('img', { childNodes: [] }), false],
    ['body', el('body', { childNodes: [text('x')] }), false],
  ];
  for (const [name, node, want] of cases) {
    node.textContent = (node.childNodes || []).map(function flat(n) {
      return n.nodeType === 3 ? n.textContent : (n.childNodes || []).map(flat).join('');
    }).join('');
    assert.equal(core.kvTextEditable(node), want, name);
  }
});

test('a text edit is reported only when the text changed', () => {
  assert.equal(core.kvTextEdit('Привет', ' Привет \n', {}), null);
  const msg = core.kvTextEdit('Привет', 'Здравствуйте', { tag: 'h1' });
  assert.deepEqual(JSON.parse(JSON.stringify(msg)),
    { kv: true, type: 'textEdit', old: 'Привет', new: 'Здравствуйте', info: { tag: 'h1' } });
});

test('pins are numbered, capped at 30, clamped to their element and renumbered on removal', () => {
  const info = { page: '/', selector: 'body > h1', trail: 'body > h1', tag: 'h1', text: 'Заголовок' };
  let pins = [];
  for (let i = 0; i < 35; i++) pins = core.kvAddPin(pins, 'метка ' + i, info, 1.7, -0.2);
  assert.equal(pins.length, 30);
  assert.equal(pins[29].n, 30);
  assert.equal(pins[0].x, 1);
  assert.equal(pins[0].y, 0);
  pins = core.kvRemovePin(pins, 2);
  assert.equal(pins.length, 29);
  assert.deepEqual(Array.from(pins.slice(0, 3), (p) => [p.n, p.note]),
    [[1, 'метка 0'], [2, 'метка 2'], [3, 'метка 3']]);
  const msg = core.kvPinsMessage(pins);
  assert.equal(msg.kv, true);
  assert.equal(msg.type, 'pins');
  assert.equal(msg.items.length, 29);
});

// The page part with a stand-in window: what it posts and how it treats foreign messages.
const wrapped = `(function () {\n'use strict';\n${coreSrc}\n${pageSrc}\n})();`;
function runPage({ framed, script = wrapped }) {
  const listeners = {};
  const posted = [];
  const win = {
    addEventListener: (type, fn) => { (listeners[type] ||= []).push(fn); },
    scrollX: 0,
    scrollY: 120.6,
  };
  win.parent = framed ? { postMessage: (msg, origin) => posted.push([msg, origin]) } : win;
  const ctx = vm.createContext({
    window: win,
    location: { pathname: '/blog/', search: '?p=2', hash: '#top' },
    document: {},
    requestAnimationFrame: () => 0,
  });
  vm.runInContext(script, ctx);
  const send = (source, data) => (listeners.message || []).forEach((fn) => fn({ source, data }));
  return { win, posted, listeners, send };
}

test('outside a frame the page script stays silent and listens to nothing', () => {
  const page = runPage({ framed: false });
  assert.deepEqual(page.posted, []);
  assert.deepEqual(Object.keys(page.listeners), []);
});

test('in a frame it announces itself and answers where only to its parent', () => {
  const page = runPage({ framed: true });
  assert.deepEqual(page.posted.map(([m, o]) => [m.type, m.kv, o]),
    [['pickerReady', true, '*'], ['designReady', true, '*']]);
  page.posted.length = 0;
  page.send({ postMessage() {} }, { kv: 'where' });
  assert.deepEqual(page.posted, []);
  page.send(page.win.parent, { kv: 'where' });
  assert.deepEqual(JSON.parse(JSON.stringify(page.posted.map(([m]) => m))),
    [{ kv: true, type: 'where', path: '/blog/?p=2#top', scrollX: 0, scrollY: 121 }]);
});

// The build passes the script exactly as the intermediary serves it.
const built = process.env.ZR_KV_SCRIPT;
test('the script as served runs on its own and announces itself', { skip: !built && 'run through the build' }, () => {
  const page = runPage({ framed: true, script: readFileSync(built, 'utf8') });
  assert.deepEqual(page.posted.map(([m]) => m.type), ['pickerReady', 'designReady']);
});
