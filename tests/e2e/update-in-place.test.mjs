// The in-place update for real: the application runs from a folder of its own with the reference
// host, a local update server offers a release signed by the test's throwaway key (the key is the
// host's setting), and the package replaces the folder and the application starts again from it.
// A package that is not the one the manifest names leaves the folder as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { machine, tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { minisign, minisignKey } from './minisign.mjs';

// The new release: a stand-in application that notes it was started, from where and with which
// environment, and a file that only the new folder holds.
function newRelease(version) {
  const dir = mkdtempSync(join(tmpdir(), 'zr-release-'));
  writeFileSync(join(dir, 'zorevo-ri'), '#!/bin/sh\necho "$0" > "$HOME/relaunched"\n', { mode: 0o755 });
  writeFileSync(join(dir, 'zezodo-host'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  writeFileSync(join(dir, 'update-in-place'), '');
  writeFileSync(join(dir, 'version'), `${version}\n`);
  writeFileSync(join(dir, 'новое.txt'), 'новая сборка\n');
  const tarball = join(dir, '..', `${dir.split('/').pop()}.tar.gz`);
  execFileSync('tar', ['-czf', tarball, '-C', dir, '.']);
  const bytes = readFileSync(tarball);
  rmSync(dir, { recursive: true, force: true });
  rmSync(tarball, { force: true });
  return bytes;
}

// Where a shown button with this text is on the window, once there is one (a button in the chat
// frame is offset by the frame's place).
function buttonAt(target, selector, text) {
  return target.waitFor(`(() => {
    const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent === ${JSON.stringify(text)} && e.offsetParent);
    if (!b) return null;
    const r = b.getBoundingClientRect();
    const f = window.frameElement ? window.frameElement.getBoundingClientRect() : { x: 0, y: 0 };
    return [f.x + r.x + r.width / 2, f.y + r.y + r.height / 2];
  })()`, 20000);
}

test('an important release is installed in place from the chat banner; a swapped package is refused', { timeout: 240000 }, async () => {
  const key = minisignKey();
  const good = newRelease('2.0.21');
  const swapped = Buffer.from(good);
  swapped[swapped.length - 9] ^= 0xff; // same size, other bytes: the gzip trailer's CRC
  const manifest = JSON.stringify({
    version: '2.0.21', date: '1 ноября 2026', notes: 'Исправления', url: 'https://example.invalid/download',
    important: true, banner: 'Исправлена потеря бесед при обновлении',
    packages: {
      [`linux-${machine()}`]: {
        url: 'PACKAGE', size: good.length, sha256: createHash('sha256').update(good).digest('hex'),
      },
    },
  });
  let packageBytes = swapped;
  let base = '';
  const server = createServer((req, res) => {
    const files = {
      '/dl/studio-update.json': manifest.replace('PACKAGE', `${base}/dl/app.tar.gz`),
      '/dl/app.tar.gz': packageBytes,
    };
    const name = req.url.replace(/\.minisig$/, '');
    const body = files[name];
    if (body === undefined) { res.writeHead(404).end(); return; }
    const out = req.url.endsWith('.minisig') ? minisign(body, key, { file: name.split('/').pop() }) : body;
    res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': Buffer.byteLength(out) }).end(out);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;

  // Home lies outside the application's folder, which the update replaces as a whole.
  const home = mkdtempSync(join(tmpdir(), 'zr-self-update-'));
  const data = join(home, '.local', 'share', 'ri.zorevo.desktop');
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, 'settings.json'), JSON.stringify({ updateManifestUrl: `${base}/dl/studio-update.json`, updatePublicKey: key.publicLine }));
  const app = await startApp({ host: 'real', home, selfContained: true });
  const folder = app.dir;
  const clickAt = async ([x, y]) => {
    for (const type of ['mousePressed', 'mouseReleased']) await app.cdp.Input.dispatchMouseEvent({ type, x, y, button: 'left', clickCount: 1 });
  };
  try {
    // The start-up check finds the release; it is important, so the chat shows its banner.
    await app.chat.waitFor(`!document.getElementById('updBar').hidden`, 30000);
    assert.equal(await app.chat.eval(`document.querySelector('#updBar .ub-text').textContent`), 'Исправлена потеря бесед при обновлении');

    // A package other than the manifest's, though served and signed alike, is refused.
    await app.page.eval(`import('./app/info-dialog.js').then((m) => (m.showAbout(), 1))`);
    await clickAt(await buttonAt(app.page, '#infoBody button', 'Обновить и перезапустить'));
    const failure = await app.page.waitFor(`[...document.querySelectorAll('#infoBody *')].map((e) => e.textContent).find((t) => t.startsWith('Обновить изнутри не получилось: '))`, 60000);
    assert.equal(failure, 'Обновить изнутри не получилось: пакет обновления: контрольная сумма пакета не совпадает с манифестом');
    assert.ok(app.running);
    assert.equal(existsSync(join(folder, 'новое.txt')), false);
    assert.ok(statSync(join(folder, 'zorevo-ri')).size > 1000000, 'the application is still the old one');
    assert.ok(existsSync(join(folder, 'update-in-place')));

    // "Обновить" in the banner: the host asks the window to update, which installs and relaunches.
    packageBytes = good;
    await app.page.key({ key: 'Escape', code: 'Escape' });
    await app.page.waitFor(`!document.getElementById('infoVeil').classList.contains('on')`);
    await clickAt(await buttonAt(app.chat, '#updBar button', 'Обновить'));
    await app.exited;
    const relaunchedFile = join(home, 'relaunched');
    for (let i = 0; i < 600 && !existsSync(relaunchedFile); i += 1) await new Promise((r) => setTimeout(r, 50));
    assert.equal(readFileSync(relaunchedFile, 'utf8').trim(), join(folder, 'zorevo-ri'));
    assert.equal(readFileSync(join(folder, 'новое.txt'), 'utf8'), 'новая сборка\n');
    assert.equal(readFileSync(join(folder, 'version'), 'utf8'), '2.0.21\n');
    assert.ok(existsSync(join(folder, 'update-in-place')), 'the new folder still updates itself');
  } finally {
    await app.close();
    server.close();
    rmSync(home, { recursive: true, force: true });
  }
});
