// The reference host in the running application with its real pages: the chat's tabs and
// project chip come from it, a project chosen in the chat becomes the window's project, a
// renamed conversation comes back after a restart, a file of the project opens, and the
// project's site is served with the preview's script.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { repoRoot, startApp } from './harness.mjs';

const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;
const frontendDir = process.env.ZR_E2E_FRONTEND_DIR || undefined;

const start = (home) => startApp({ host: 'real', home, buildDir, frontendDir });

// The window's host events, recorded from the moment the test subscribes.
async function recordHost(app) {
  await app.page.waitFor('!!window.__ZEZODO__', 20000);
  await app.page.eval(`(window.seen = [], window.__ZEZODO__.listen('host', (e) => window.seen.push(e.payload)).then(() => true))`);
}
const toHost = (app, msg) => app.page.eval(`window.__ZEZODO__.invoke('host_send', { msg: ${JSON.stringify(msg)} }).then(() => true)`);
const seen = (app, pred) => app.page.waitFor(`window.seen.find(${pred})`, 15000);

test('projects, conversations, files and the preview through the real host', async () => {
  const home = mkdtempSync(join(tmpdir(), 'zr-host-e2e-'));
  const site = join(home, 'Zezodo', 'Кофейня');
  mkdirSync(join(site, 'css'), { recursive: true });
  writeFileSync(join(site, 'index.html'), '<!doctype html><html><head><title>Кофейня</title></head><body><h1 id="t">Зерно</h1></body></html>');
  writeFileSync(join(site, 'css', 'site.css'), 'h1 { color: brown; }\n');
  try {
    let app = await start(home);
    try {
      await recordHost(app);
      // The chat shows the host's new conversation and the project chip offering known places.
      await app.chat.waitFor(`document.querySelector('#tabs .tab.active .tab-name')?.textContent === 'Новая беседа'`, 20000);
      await app.chat.waitFor(`document.querySelector('#wsRow .ws-chip')?.textContent === 'Новый проект'`);

      // Choosing the folder in the chat's project menu makes it the window's project.
      await toHost(app, { type: 'shell.openProject', path: site });
      await app.chat.waitFor(`document.querySelector('#wsRow .ws-chip')?.textContent === 'Кофейня'`);
      const current = await app.page.eval(`import('./app/project.js').then((m) => m.currentProject())`);
      assert.equal(current, site);
      const projects = await seen(app, `(m) => m.type === 'shell.projects' && m.current`);
      assert.deepEqual(projects.items, [{ path: site, name: 'Кофейня' }]);

      // Renaming the tab in place reaches the host, which stores it and redraws the tabs.
      await app.chat.eval(`(() => {
        const name = document.querySelector('#tabs .tab.active .tab-name');
        name.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
        name.textContent = 'Меню и цены';
        name.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
        return true;
      })()`);
      await seen(app, `(m) => m.type === 'shell.sessions' && m.items.some((s) => s.title === 'Меню и цены')`);

      // A file of the project opens; one outside it does not.
      await toHost(app, { type: 'shell.listFiles', dir: '' });
      const listing = await seen(app, `(m) => m.type === 'shell.files' && m.dir === ''`);
      assert.deepEqual(listing.entries.map((e) => e.name), ['css', 'index.html']);
      await toHost(app, { type: 'shell.readFile', path: 'css/site.css' });
      const file = await seen(app, `(m) => m.type === 'shell.file'`);
      assert.equal(file.text, 'h1 { color: brown; }\n');
      await toHost(app, { type: 'shell.readFile', path: '../../../etc/passwd' });
      await app.chat.waitFor(`[...document.querySelectorAll('.k-error')].some((e) => e.textContent.includes('путь вне проекта'))`);

      // The site is served on this computer only, with the preview's script in its pages.
      const preview = await seen(app, `(m) => m.type === 'shell.preview' && m.url`);
      assert.match(preview.url, /^http:\/\/127\.0\.0\.1:\d+\//);
      const html = await (await fetch(preview.url)).text();
      assert.match(html, /<script[^>]+__zezodo\/kv\.js/);
      assert.match(html, /Зерно/);
    } finally {
      await app.close();
    }

    // After a restart the project is current and the renamed conversation is back on screen.
    app = await start(home);
    try {
      await app.chat.waitFor(`document.querySelector('#tabs .tab.active .tab-name')?.textContent === 'Меню и цены'`, 20000);
      await app.chat.waitFor(`document.querySelector('#wsRow .ws-chip')?.textContent === 'Кофейня'`);
      const current = await app.page.waitFor(`import('./app/project.js').then((m) => m.currentProject())`);
      assert.equal(current, site);
    } finally {
      await app.close();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
