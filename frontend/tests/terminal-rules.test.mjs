import test from 'node:test';
import assert from 'node:assert/strict';
import { decodeBase64, folderName, tabById, tabFor, termTitle } from '../app/terminal-rules.js';

const server = { server: true, id: -1, cwd: '/Users/a/Zezodo/site', title: 'Сервер' };

test('titles count the terminals already open in the folder', () => {
  const site = '/Users/a/Zezodo/site';
  const cases = [
    ['first in a project folder', site, [], 'site'],
    ['second and third', site, [{ cwd: site }], 'site 2'],
    ['third', site, [{ cwd: site }, { cwd: site }], 'site 3'],
    ['the server tab does not count', site, [server], 'site'],
    ['other folders do not count', site, [{ cwd: '/Users/a/x' }, { cwd: `${site}/src` }], 'site'],
    ['home folder', '', [], 'Терминал'],
    ['home folder again', '', [{ cwd: '' }], 'Терминал 2'],
    ['trailing slash', '/Users/a/code/', [], 'code'],
    ['root folder', '/', [], '/'],
  ];
  for (const [name, cwd, tabs, expected] of cases) assert.equal(termTitle(cwd, tabs), expected, name);
  assert.equal(folderName('/a/b//'), 'b');
});

test('finding tabs by folder and by native id skips the server tab', () => {
  const a = { id: 0, cwd: '/p' };
  const b = { id: 3, cwd: '/p' };
  const c = { id: 4, cwd: '' };
  const tabs = [server, a, b, c];
  assert.equal(tabFor(tabs, '/p'), a);
  assert.equal(tabFor(tabs, ''), c);
  assert.equal(tabFor(tabs, server.cwd), null, 'the server log is not a terminal of its folder');
  const ids = [[3, b], [4, c], [0, null], [-1, null], [5, null], ['3', null], [undefined, null]];
  for (const [id, expected] of ids) assert.equal(tabById(tabs, id), expected, String(id));
});

test('output records decode to the bytes that were read', () => {
  const text = 'привет, мир\r\n';
  const bytes = new TextEncoder().encode(text);
  // A two-byte letter split between two records stays split: the emulator joins the bytes.
  const cut = 3;
  const parts = [bytes.slice(0, cut), bytes.slice(cut)].map((p) => Buffer.from(p).toString('base64'));
  const decoded = parts.map(decodeBase64);
  assert.deepEqual([...decoded[0]], [...bytes.slice(0, cut)]);
  const joined = new Uint8Array([...decoded[0], ...decoded[1]]);
  assert.equal(new TextDecoder().decode(joined), text);
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  assert.deepEqual([...decodeBase64(Buffer.from(all).toString('base64'))], [...all], 'every byte value');
  for (const bad of ['@@@', 'a', null, 42]) assert.equal(decodeBase64(bad), null, String(bad));
  assert.deepEqual([...decodeBase64('')], []);
});
