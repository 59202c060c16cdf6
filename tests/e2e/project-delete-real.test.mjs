// Deleting a project with the real host: the dialog names what goes, the typed name unlocks it,
// and the folder lands in the desktop's real Trash with its record, not erased.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageHost, startWithRealHost, withModule } from './pane-helpers.mjs';

const shown = (id) => `document.getElementById('${id}').classList.contains('on')`;

test('a deleted project goes to the real Trash with its record', async () => {
  const app = await startWithRealHost();
  try {
    const site = join(app.home, 'Zezodo', 'Визитка');
    mkdirSync(site, { recursive: true });
    writeFileSync(join(site, 'index.html'), '<h1>Визитка</h1>\n');
    await app.waitSent((m) => m.type === 'shell.ready', 15000);
    await pageHost(app, { type: 'shell.openProject', path: site });
    await app.page.waitFor(withModule('project.js', `m.currentProject() === ${JSON.stringify(site)}`), 15000);

    await app.page.eval(withModule('actions.js', `m.runAction('delete_project', ${JSON.stringify(site)})`));
    await app.page.waitFor(shown('delVeil'));
    await app.page.waitFor(`document.getElementById('delNameHint').textContent === 'Визитка'`, 15000);
    await app.page.eval(`(() => { const f = document.getElementById('delName'); f.value = 'Визитка'; f.dispatchEvent(new Event('input')); return 1; })()`);
    await app.page.waitFor(`!document.getElementById('delGo').disabled`);
    await app.page.eval("document.getElementById('delGo').click()");
    await app.page.waitFor(`!${shown('delVeil')}`, 30000);

    assert.equal(existsSync(site), false, 'the folder left its place');
    const trash = join(app.home, '.local', 'share', 'Trash');
    const kept = readdirSync(join(trash, 'files')).filter((n) => n.startsWith('Визитка'));
    assert.equal(kept.length, 1, 'the folder is in the Trash');
    assert.equal(readFileSync(join(trash, 'files', kept[0], 'index.html'), 'utf8'), '<h1>Визитка</h1>\n');
    const record = readFileSync(join(trash, 'info', `${kept[0]}.trashinfo`), 'utf8');
    assert.match(record, /^\[Trash Info\]\nPath=.*%D0%92%D0%B8%D0%B7%D0%B8%D1%82%D0%BA%D0%B0\nDeletionDate=\d{4}-\d\d-\d\dT/);
  } finally {
    await app.close();
  }
});
