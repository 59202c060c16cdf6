// The Debian package: made from the build with CPack, unpacked into a temporary root, its files
// where its desktop entry says, its dependencies declared, and the unpacked application starts
// with its host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot, startApp } from './harness.mjs';

const buildDir = process.env.ZR_E2E_BUILD_DIR || join(repoRoot, 'build');

test('the .deb installs the application, its host, the desktop entry and the icons', { timeout: 600000 }, async () => {
  const out = mkdtempSync(join(tmpdir(), 'zr-deb-'));
  try {
    execFileSync('cpack', ['-G', 'DEB', '-B', out], { cwd: buildDir, stdio: 'ignore' });
    const deb = readdirSync(out).find((f) => f.endsWith('.deb'));
    assert.ok(deb, 'no package made');
    const control = execFileSync('dpkg-deb', ['-f', join(out, deb)], { encoding: 'utf8' });
    assert.match(control, /^Package: zorevo-ri$/m);
    assert.match(control, /^Version: 2\.0\.20$/m);
    const depends = control.match(/^Depends: (.*)$/m)[1];
    for (const p of ['libqt6webenginecore6', 'libqt6webenginecore6-bin', 'libcurl4', 'libsodium23', 'libgit2', 'xdg-utils']) {
      assert.match(depends, new RegExp(`\\b${p}\\b`), `${p} in ${depends}`);
    }

    const root = join(out, 'root');
    execFileSync('dpkg-deb', ['-x', join(out, deb), root]);
    const entry = readFileSync(join(root, 'usr/share/applications/zorevo-ri.desktop'), 'utf8');
    const field = (name) => entry.match(new RegExp(`^${name}=(.*)$`, 'm'))[1];
    assert.match(field('MimeType'), /(^|;)x-scheme-handler\/zezodo;/);
    const [exec] = field('Exec').split(' ');
    for (const program of [exec, 'zezodo-host']) accessSync(join(root, 'usr/bin', program), constants.X_OK);
    for (const size of ['32x32', '128x128', '256x256']) {
      assert.ok(existsSync(join(root, 'usr/share/icons/hicolor', size, 'apps', `${field('Icon')}.png`)), size);
    }
    // A cache owned by every package would make this one clash with the others.
    assert.ok(!existsSync(join(root, 'usr/share/applications/mimeinfo.cache')));

    const app = await startApp({ host: 'real', buildDir: join(root, 'usr') });
    try {
      await app.page.waitFor('!!window.__ZEZODO__', 30000);
      await app.page.eval(`(window.seen = [], window.__ZEZODO__.listen('host', (e) => window.seen.push(e.payload)).then(() => true))`);
      await app.page.eval(`window.__ZEZODO__.invoke('host_send', { msg: { type: 'shell.ready' } }).then(() => true)`);
      const about = await app.page.waitFor(`window.seen.find((m) => m.type === 'shell.aboutInfo')`, 30000);
      assert.equal(about.version, '2.0.20');
      assert.equal(about.updater, false); // a system package is updated by the package manager
    } finally {
      await app.close();
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
