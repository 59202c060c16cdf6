// Every name that one piece of the pages hands to another must be defined somewhere: an action
// that is run, a native menu item, an event on the window's hub, a message type that the chat's
// dispatcher hands to "its own handler", a `__zezodo` envelope between the window and the chat. A name with nobody on the other end is a dead end: a
// button or menu item that silently does nothing. The pages' sources are read as text, so no
// application is needed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { KEY_TABLE } from '../app/shortcut-table.js';
import { AFTER_STREAM, OUTSIDE_TURN, OWN_HANDLER } from '../chat/dispatch-rules.js';

const front = join(new URL('.', import.meta.url).pathname, '..');
const root = join(front, '..');

// Names whose other end belongs to a part of the window that is not built yet, each with the
// part that will build it. Nothing else may be missing; this table empties as those parts land.
const NOT_YET_BUILT = [
];

function sources(dir) {
  return readdirSync(join(front, dir), { recursive: true })
    .filter((name) => name.endsWith('.js'))
    .map((name) => ({ name: `${dir}/${name}`, text: readFileSync(join(front, dir, name), 'utf8') }));
}

// The first argument of every call to `fn` that is a string literal; `obj.fn(` is not a call to it.
function literalsOf(files, fn) {
  const found = new Set();
  const pattern = new RegExp(`(?<![\\w.$])${fn}\\(\\s*'([^']+)'`, 'g');
  for (const { text } of files) for (const match of text.matchAll(pattern)) found.add(match[1]);
  return found;
}

// The keys of the object literal `const <name> = { … };` in a module.
function objectKeys(text, name) {
  const start = text.indexOf(`const ${name} = {`);
  assert.ok(start >= 0, `no table ${name}`);
  const body = text.slice(text.indexOf('{', start) + 1, text.indexOf('\n};', start));
  const keys = [];
  let depth = 0;
  let piece = '';
  for (const ch of `${body},`) {
    if ('([{'.includes(ch)) depth += 1;
    if (')]}'.includes(ch)) depth -= 1;
    if (ch === ',' && depth === 0) {
      const key = piece.trim().match(/^([A-Za-z_$][\w$]*)\s*(?::|$)/);
      if (key) keys.push(key[1]);
      piece = '';
    } else {
      piece += ch;
    }
  }
  return keys;
}

const app = sources('app');
const chat = sources('chat');
const menuModel = readFileSync(join(root, 'native', 'core', 'menu_model.cpp'), 'utf8');
const zoom = readFileSync(join(root, 'native', 'core', 'zoom.cpp'), 'utf8');

function deadEnds(kind, names) {
  return [...names].sort().map((name) => [kind, name]);
}

// The `__zezodo` envelopes that the files build.
const envelopesOf = (files) => new Set(files.flatMap(({ text }) => [...text.matchAll(/__zezodo: '([^']+)'/g)].map((m) => m[1])));

const pending = (kind) => NOT_YET_BUILT.filter((row) => row[0] === kind).map((row) => [row[0], row[1]]);

const defined = literalsOf(app, 'defineAction');

const found = {
  action: () => {
    const run = new Set([
      ...literalsOf(app, 'runAction'), ...literalsOf(app, 'hasAction'), ...literalsOf(app, 'actOn'),
      ...KEY_TABLE.map((row) => row.action),
    ]);
    return deadEnds('action', [...run].filter((name) => !defined.has(name)));
  },
  menu: () => {
    const items = [...menuModel.matchAll(/\bitem\("([^"]+)"/g)].map((m) => m[1]);
    assert.ok(items.length > 10, 'the native menu table was not found');
    // The quit item and the zoom steps are handled by the native layer itself.
    const native = new Set([...`${menuModel}\n${zoom}`.matchAll(/\bid == "([^"]+)"/g)].map((m) => m[1]));
    assert.ok(native.has('quit') && native.has('zoom_in'), 'the natively handled items were not found');
    return deadEnds('menu', items.filter((id) => !native.has(id) && !defined.has(id)));
  },
  hub: () => {
    const users = app.filter(({ text }) => /from '\.\/hub\.js'/.test(text));
    const emitted = literalsOf(users, 'emit');
    const heard = literalsOf(users, 'on');
    return deadEnds('hub', [
      ...[...emitted].filter((name) => !heard.has(name)),
      ...[...heard].filter((name) => !emitted.has(name)),
    ]);
  },
  chat: () => {
    const main = chat.find((f) => f.name === 'chat/main.js').text;
    const handled = new Set([...objectKeys(main, 'table'), ...literalsOf(chat, 'on')]);
    const routed = new Set([...OWN_HANDLER, ...OUTSIDE_TURN, ...AFTER_STREAM]);
    return deadEnds('chat', [...routed].filter((type) => !handled.has(type)));
  },
  envelope: () => {
    const link = app.find((f) => f.name === 'app/chat-link.js').text;
    const heardByWindow = new Set([...link.matchAll(/\bcase '([^']+)':/g)].map((m) => m[1]));
    const heardByChat = new Set(objectKeys(chat.find((f) => f.name === 'chat/window-link.js').text, 'fromWindow'));
    const down = envelopesOf(app);
    const up = envelopesOf(chat);
    assert.ok(down.has('menuState') && up.has('toHost'), 'the envelopes were not found');
    return [
      ...deadEnds('envelope', [...down].filter((kind) => !heardByChat.has(kind))),
      ...deadEnds('envelope', [...up].filter((kind) => !heardByWindow.has(kind))),
      ...deadEnds('envelope', [...heardByChat].filter((kind) => !down.has(kind))),
      ...deadEnds('envelope', [...heardByWindow].filter((kind) => !up.has(kind))),
    ];
  },
};

for (const [kind, what] of [
  ['action', 'an action that is run is defined by some module'],
  ['menu', 'every item of the native menu has a page action'],
  ['hub', 'every hub event that is emitted is heard, and every one heard is emitted'],
  ['chat', 'every type the chat dispatcher hands to its own handler has one'],
  ['envelope', 'every envelope between the window and the chat is heard, and every one heard is sent'],
]) {
  test(what, () => {
    const missing = found[kind]();
    const key = ([k, name]) => `${k}:${name}`;
    const expected = new Set(pending(kind).map(key));
    assert.deepEqual(missing.filter((row) => !expected.has(key(row))), [], 'dead ends');
    const gone = pending(kind).filter((row) => !missing.some((m) => key(m) === key(row)));
    assert.deepEqual(gone, [], 'built since: remove these from the table of what is not built yet');
  });
}

test('the table of what is not built yet names each dead end once, with the part that builds it', () => {
  const keys = NOT_YET_BUILT.map(([kind, name]) => `${kind}:${name}`);
  assert.equal(new Set(keys).size, keys.length);
  for (const [kind, name, part] of NOT_YET_BUILT) {
    assert.ok(kind in found, `${name}: unknown kind ${kind}`);
    assert.match(part, /^[А-ЯA-Z][\w ,-]+$/, `${name}: the part is named by its title`);
  }
});

test('the readers find what they look for', () => {
  assert.deepEqual(objectKeys('const t = {\n  a: f, b: (m) => g(m.x, 1), c,\n  d: { e: 1 },\n};', 't'), ['a', 'b', 'c', 'd']);
  const files = [{ text: "runAction('x'); bus.runAction('y'); runAction(name); runAction( 'z', 1)" }];
  assert.deepEqual([...literalsOf(files, 'runAction')], ['x', 'z']);
});
