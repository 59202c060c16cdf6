// A connector's token typed into the window goes to the real keychain (a private Secret Service)
// through the real host, and nowhere else: not the data folder, not the host's log.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { pageHost, startWithRealHost } from './pane-helpers.mjs';
import { filesHolding } from './files-holding.mjs';
import { secretService } from './secret-service.mjs';

const TOKEN = 'ghp_RealKeychainToken0123456789abcdef';
const shown = (id) => `document.getElementById('${id}').classList.contains('on')`;

test('a connector token is kept in the real keychain and nowhere on disk', async () => {
  const bus = await secretService();
  const app = await startWithRealHost({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  try {
    await app.waitSent((m) => m.type === 'shell.ready', 15000);
    await pageHost(app, { type: 'connector', id: 'github', action: 'token' });
    await app.page.waitFor(shown('tokenVeil'), 15000);
    await app.page.eval(`(document.getElementById('tValue').value = ${JSON.stringify(TOKEN)}, 1)`);
    await app.page.eval("document.getElementById('tSave').click()");
    await app.page.waitFor(`!${shown('tokenVeil')}`);

    const lookup = () => {
      try {
        return execFileSync('secret-tool', ['lookup', 'user', 'connector.github', 'server', 'Zorevo RI'],
          { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address } }).toString();
      } catch {
        return '';
      }
    };
    for (let i = 0; i < 100 && lookup() !== TOKEN; i += 1) await new Promise((r) => setTimeout(r, 100));
    assert.equal(lookup(), TOKEN, 'the keychain holds the token');
    assert.deepEqual(filesHolding(join(app.home, '.local'), TOKEN), [], 'no copy in the data folder or the log');
  } finally {
    await app.close();
    bus.stop();
  }
});
