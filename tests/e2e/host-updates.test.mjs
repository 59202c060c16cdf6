// The reference host's update check against a local update server: the manifest is signed here
// with a throwaway key in the minisign format, and the host is given the matching public key as
// its setting. A correct manifest is offered; a tampered one, one signed by another key, an
// unsigned one and an older version are refused with a clear text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { repoRoot } from './harness.mjs';
import { minisign, minisignKey } from './minisign.mjs';

const hostBinary = join(process.env.ZR_E2E_BUILD_DIR || join(repoRoot, 'build'), 'bin', 'zezodo-host');

function startHost(home) {
  const child = spawn(hostBinary, [], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, '.local', 'share'), XDG_STATE_HOME: join(home, '.local', 'state'), ZEZODO_STUDIO_VERSION: '2.0.20' },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const seen = [];
  const waiters = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    let m;
    try { m = JSON.parse(line); } catch { return; }
    seen.push(m);
    for (const w of waiters.slice()) if (w.pred(m)) { waiters.splice(waiters.indexOf(w), 1); w.resolve(m); }
  });
  return {
    send: (m) => child.stdin.write(`${JSON.stringify(m)}\n`),
    next: (pred) => new Promise((resolve) => waiters.push({ pred, resolve })),
    seen,
    stop: () => { child.stdin.end(); child.kill(); },
  };
}

test('the update check verifies the signed manifest and refuses anything else', { timeout: 120000 }, async () => {
  const key = minisignKey();
  const other = minisignKey();
  const manifest = (version) => JSON.stringify({
    version, date: '1 ноября 2026', notes: 'Исправления', url: 'https://example.invalid/download',
    packages: { 'linux-x86_64': { url: 'https://example.invalid/app.tar.gz', size: 7340032 } },
  });
  let files = {};
  const server = createServer((req, res) => {
    const body = files[req.url];
    if (body === undefined) { res.writeHead(404).end(); return; }
    res.writeHead(200, { 'content-type': 'application/octet-stream' }).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const home = mkdtempSync(join(tmpdir(), 'zr-update-'));
  const data = join(home, '.local', 'share', 'ri.zorevo.desktop');
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, 'settings.json'), JSON.stringify({ updateManifestUrl: `${base}/dl/studio-update.json`, updatePublicKey: key.publicLine }));
  const host = startHost(home);
  try {
    const good = manifest('2.0.21');
    const cases = [
      ['signed by our key', { '/dl/studio-update.json': good, '/dl/studio-update.json.minisig': minisign(good, key) },
        { state: 'available', latest: '2.0.21', date: '1 ноября 2026', notes: 'Исправления', size: 7340032, url: 'https://example.invalid/download' }],
      ['signed over the hash, as minisign does by default', { '/dl/studio-update.json': good, '/dl/studio-update.json.minisig': minisign(good, key, { prehashed: true }) },
        { state: 'available', latest: '2.0.21' }],
      ['tampered after signing', { '/dl/studio-update.json': good.replace('2.0.21', '2.0.99'), '/dl/studio-update.json.minisig': minisign(good, key) },
        { state: 'error', error: 'манифест обновлений: подпись не сходится: файл изменён' }],
      ['signed by another key', { '/dl/studio-update.json': good, '/dl/studio-update.json.minisig': minisign(good, other) },
        { state: 'error', error: 'манифест обновлений: подписано другим ключом' }],
      ['not signed', { '/dl/studio-update.json': good },
        { state: 'error', error: 'манифест обновлений не подписан' }],
      ['the running version', { '/dl/studio-update.json': manifest('2.0.20'), '/dl/studio-update.json.minisig': minisign(manifest('2.0.20'), key) },
        { state: 'latest' }],
      ['an older version', { '/dl/studio-update.json': manifest('2.0.19'), '/dl/studio-update.json.minisig': minisign(manifest('2.0.19'), key) },
        { state: 'error', error: 'сервер предлагает версию 2.0.19, старше установленной 2.0.20, — она отклонена' }],
    ];
    for (const [name, served, expected] of cases) {
      files = served;
      const answer = host.next((m) => m.type === 'shell.updateInfo' && m.silent === false);
      host.send({ type: 'shell.checkUpdates', silent: false });
      const info = await answer;
      for (const [field, value] of Object.entries(expected)) assert.deepEqual(info[field], value, `${name}: ${field}`);
      if (expected.state !== 'available') assert.equal(info.latest, undefined, name);
    }

    // The start-up check is silent, and the about information says this build has no updater.
    files = { '/dl/studio-update.json': good, '/dl/studio-update.json.minisig': minisign(good, key) };
    const aboutInfo = host.next((m) => m.type === 'shell.aboutInfo');
    const silent = host.next((m) => m.type === 'shell.updateInfo' && m.silent === true);
    host.send({ type: 'shell.ready' });
    assert.deepEqual(await aboutInfo, { type: 'shell.aboutInfo', version: '2.0.20', platform: 'linux', arch: (await aboutInfo).arch, updater: false });
    assert.equal((await silent).state, 'available');

    // Without a self-contained folder there is nothing to replace from inside.
    const refused = host.next((m) => m.type === 'shell.updateInstall' && m.event === 'failed');
    host.send({ type: 'update.install' });
    assert.match((await refused).error, /менеджером пакетов/);
  } finally {
    host.stop();
    server.close();
    rmSync(home, { recursive: true, force: true });
  }
});
