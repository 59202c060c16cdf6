import test from 'node:test';
import assert from 'node:assert/strict';
import '../restore-session.js';
import { routeHost } from '../app/routing.js';

const thread = () => true;
const noThread = () => false;

test('host messages reach the window, the chat, or nothing', () => {
  const e1 = [{ kind: 'user', text: 'x' }];
  const cases = [
    // [name, message, viewSid, hasThread, expected viewSid, expected effects]
    ['not an object', 'text', 'a', thread, 'a', []],
    ['null', null, 'a', thread, 'a', []],
    ['an array', [{ type: 'delta' }], 'a', thread, 'a', []],
    ['no type', { text: 'x' }, 'a', thread, 'a', []],
    ['type of another kind', { type: 5 }, 'a', thread, 'a', []],
    ['shell message goes to the window only', { type: 'shell.account', signedIn: true }, '', thread, '',
      [['shell', { type: 'shell.account', signedIn: true }]]],
    ['unknown shell type never reaches the chat', { type: 'shell.nope' }, 'a', thread, 'a',
      [['shell', { type: 'shell.nope' }]]],
    ['publish prefix', { type: 'publish.state' }, 'a', thread, 'a', [['shell', { type: 'publish.state' }]]],
    ['report prefix', { type: 'report.result', ok: true }, 'a', thread, 'a',
      [['shell', { type: 'report.result', ok: true }]]],
    ['support prefix', { type: 'support.info' }, 'a', thread, 'a', [['shell', { type: 'support.info' }]]],
    ['shell.view names the conversation', { type: 'shell.view', sid: 'b' }, 'a', thread, 'b',
      [['shell', { type: 'shell.view', sid: 'b' }]]],
    ['shell.view without sid empties it', { type: 'shell.view' }, 'a', thread, '',
      [['shell', { type: 'shell.view' }]]],
    ['a shell message with another sid still reaches the window', { type: 'shell.files', sid: 'z' }, 'a', thread,
      'a', [['shell', { type: 'shell.files', sid: 'z' }]]],
    ['hostExit', { type: 'hostExit' }, 'a', thread, 'a', [['hostExit']]],
    ['restore of another conversation replaces the feed', { type: 'restore', sid: 'b', entries: { 1: e1[0] } },
      'a', thread, 'b', [['chat', { type: 'restore', sid: 'b', entries: e1 }]]],
    ['restore with entries missing gives an empty list', { type: 'restore', sid: 'b' }, '', thread, 'b',
      [['chat', { type: 'restore', sid: 'b', entries: [] }]]],
    ['restore of the live conversation keeps it and passes busy', { type: 'restore', sid: 'a', busy: true, entries: e1 },
      'a', thread, 'a', [['chat', { type: 'busy', on: true, sid: 'a' }], ['scrollChat']]],
    ['restore of the live conversation without boolean busy only scrolls', { type: 'restore', sid: 'a', busy: 'yes' },
      'a', thread, 'a', [['scrollChat']]],
    ['restore of the same conversation showing only the start tiles replaces it',
      { type: 'restore', sid: 'a', entries: e1 }, 'a', noThread, 'a', [['chat', { type: 'restore', sid: 'a', entries: e1 }]]],
    ['restore without sid empties viewSid', { type: 'restore', entries: [] }, 'a', thread, '',
      [['chat', { type: 'restore', entries: [] }]]],
    ['reset always passes and names the new conversation', { type: 'reset', sid: 'zz' }, 'a', thread, 'zz',
      [['chat', { type: 'reset', sid: 'zz' }]]],
    ['reset without sid clears viewSid', { type: 'reset' }, 'a', thread, '', [['chat', { type: 'reset' }]]],
    ['message of another conversation is dropped', { type: 'step', sid: 'b' }, 'a', thread, 'a', []],
    ['message of the conversation on screen passes', { type: 'step', sid: 'a' }, 'a', thread, 'a',
      [['chat', { type: 'step', sid: 'a' }]]],
    ['message without sid passes', { type: 'delta', text: 'x' }, 'a', thread, 'a',
      [['chat', { type: 'delta', text: 'x' }]]],
    ['with no conversation on screen a sid is dropped', { type: 'delta', sid: 'x' }, '', thread, '', []],
    ['a sid of another type is not taken for the one on screen', { type: 'delta', sid: 1 }, '1', thread, '1', []],
    ['usage also updates the usage line', { type: 'usage', text: '5%' }, '', thread, '',
      [['usage', { type: 'usage', text: '5%' }], ['chat', { type: 'usage', text: '5%' }]]],
    ['usage of another conversation does nothing', { type: 'usage', text: '5%', sid: 'b' }, 'a', thread, 'a', []],
    ['a written file is re-read', { type: 'stepDone', tool: 'write_file', args: { path: 'a.js' } }, '', thread, '',
      [['fileWritten', 'a.js'], ['chat', { type: 'stepDone', tool: 'write_file', args: { path: 'a.js' } }]]],
    ['an edited file is re-read', { type: 'stepDone', tool: 'edit_file', args: { path: 'b/c.css' } }, '', thread, '',
      [['fileWritten', 'b/c.css'], ['chat', { type: 'stepDone', tool: 'edit_file', args: { path: 'b/c.css' } }]]],
    ['a read file is not', { type: 'stepDone', tool: 'read_file', args: { path: 'a.js' } }, '', thread, '',
      [['chat', { type: 'stepDone', tool: 'read_file', args: { path: 'a.js' } }]]],
    ['a write without a path is not', { type: 'stepDone', tool: 'write_file', args: {} }, '', thread, '',
      [['chat', { type: 'stepDone', tool: 'write_file', args: {} }]]],
    ['a write with args of another type is not', { type: 'stepDone', tool: 'write_file', args: 'a.js' }, '', thread, '',
      [['chat', { type: 'stepDone', tool: 'write_file', args: 'a.js' }]]],
  ];
  for (const [name, m, viewSid, hasThread, sid, effects] of cases) {
    const got = routeHost(m, viewSid, hasThread);
    assert.deepEqual(got, { viewSid: sid, effects }, name);
  }
});

test('restore hands the chat a copy and leaves the host message alone', () => {
  const m = { type: 'restore', sid: 'b', entries: { 0: { kind: 'user' } } };
  const { effects } = routeHost(m, '', thread);
  assert.notEqual(effects[0][1], m);
  assert.deepEqual(m.entries, { 0: { kind: 'user' } });
});
