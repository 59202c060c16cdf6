// The code pane with the reference host: the tree lists the project from disk, a file opens in
// a tab, a save is written by the host, and files made outside the window appear by themselves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageHost, pressKey, sleep, startWithRealHost, withModule } from './pane-helpers.mjs';

const treeRows = `[...document.querySelectorAll('#tree .node')].map((r) => r.dataset.path)`;

test('the tree lists the project, a file is edited and saved, the disk is followed', async () => {
  const app = await startWithRealHost();
  try {
    const root = join(app.home, 'Zezodo', 'Код');
    mkdirSync(join(root, 'src'), { recursive: true });
    mkdirSync(join(root, 'node_modules', 'x'), { recursive: true });
    writeFileSync(join(root, 'src', 'main.js'), 'console.log(1);\n');
    writeFileSync(join(root, 'README.md'), '# Код\n');
    writeFileSync(join(root, 'app.css'), 'body {}\n');
    await app.waitSent((m) => m.type === 'shell.ready', 15000);
    await pageHost(app, { type: 'shell.openProject', path: root });
    await app.page.waitFor(withModule('project.js', `m.currentProject() === ${JSON.stringify(root)}`), 15000);

    await app.page.click('#viewSeg [data-view="code"]');
    await app.page.waitFor(`${treeRows}.length === 3`, 15000);
    assert.deepEqual(await app.page.eval(treeRows), ['src', 'app.css', 'README.md']);
    await sleep(400);
    await app.page.click('#tree .node[data-path="src"]');
    await app.page.waitFor(`document.querySelector('.node[data-path="src/main.js"]')`);
    await app.page.click('#tree .node[data-path="src/main.js"]');
    await app.page.waitFor(`typeof monaco === 'object' && monaco.editor.getEditors()[0]?.getValue() === 'console.log(1);\\n'`, 20000);
    assert.equal(await app.page.eval(`monaco.editor.getEditors()[0].getModel().getLanguageId()`), 'javascript');

    await app.page.type('// новое\n');
    await app.page.waitFor(`document.querySelector('#etabs .etab.dirty')`);
    await pressKey(app, 's', 'KeyS', 83, 2);
    await app.page.waitFor(`document.querySelector('#etabs .etab') && !document.querySelector('#etabs .etab.dirty')`);
    assert.equal(readFileSync(join(root, 'src', 'main.js'), 'utf8'), '// новое\nconsole.log(1);\n');

    // Made outside the window: the watcher reports it and the folder is listed again.
    writeFileSync(join(root, 'src', 'util.js'), '');
    writeFileSync(join(root, 'index.html'), '');
    writeFileSync(join(root, 'node_modules', 'x', 'y.js'), '');
    await app.page.waitFor(`${treeRows}.includes('src/util.js') && ${treeRows}.includes('index.html')`, 10000);
    assert.deepEqual(await app.page.eval(treeRows),
      ['src', 'src/main.js', 'src/util.js', 'app.css', 'index.html', 'README.md']);
    assert.equal(app.sent().some((m) => m.type === 'shell.listFiles' && m.dir.startsWith('node_modules')), false);
  } finally {
    await app.close();
  }
});
