// Helpers of the preview and code pane tests: local sites for the preview frame, evaluation
// inside that frame, keys the editor understands, and the real host with a record of what the
// window sent it.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { repoRoot, startApp } from './harness.mjs';

export const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Serves `pages` (path → HTML) on 127.0.0.1; anything else is a 404.
export async function serveSite(pages) {
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (!Object.prototype.hasOwnProperty.call(pages, path)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(pages[path]);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((r) => server.close(r)),
  };
}

// A page that writes every message it receives into its own document, so that a test can read
// them from outside the page's scripts.
export const RECORDING_PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>t</title></head>
<body style="margin:0;height:2000px"><h1 id="t" style="margin:0">Страница</h1><script>
addEventListener('message', (e) => {
  if (e.source !== parent) return;
  const line = document.createElement('pre');
  line.className = 'got';
  line.textContent = JSON.stringify(e.data);
  document.body.appendChild(line);
});
</script></body></html>`;

// Evaluates in an isolated world of the preview frame's document: it shares the page's DOM and
// window (posts from it come from the frame) but none of its script globals.
export async function frameEval(app, expression) {
  const { frameTree } = await app.cdp.Page.getFrameTree();
  const mainUrl = frameTree.frame.url;
  const child = (frameTree.childFrames || []).find((f) => !f.frame.url.endsWith('chat.html')
    && f.frame.url !== mainUrl);
  if (!child) throw new Error('no preview frame');
  const { executionContextId } = await app.cdp.Page.createIsolatedWorld({ frameId: child.frame.id });
  const { result, exceptionDetails } = await app.cdp.Runtime.evaluate({
    expression, contextId: executionContextId, awaitPromise: true, returnByValue: true,
  });
  if (exceptionDetails) throw new Error(`frame eval failed: ${exceptionDetails.text}`);
  return result.value;
}

// Waits until the preview frame has loaded `url` completely.
export async function waitFrame(app, url, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      if (await frameEval(app, `location.href === ${JSON.stringify(url)} && document.readyState === 'complete'`)) return;
    } catch { /* the frame is between documents */ }
    if (Date.now() > end) throw new Error(`the preview frame did not load ${url}`);
    await sleep(50);
  }
}

// Messages the recording page received, parsed.
export const frameGot = (app) => frameEval(app,
  `[...document.querySelectorAll('pre.got')].map((p) => JSON.parse(p.textContent))`);

// Posts a message to the window from inside the preview frame.
export const fromFrame = (app, msg) => frameEval(app, `parent.postMessage(${JSON.stringify(msg)}, '*')`);

// A key with its key code, which the editor's key bindings read. modifiers: 2 Ctrl, 8 Shift.
export async function pressKey(app, key, code, keyCode, modifiers = 0) {
  for (const type of ['rawKeyDown', 'keyUp']) {
    await app.cdp.Input.dispatchKeyEvent({ type, key, code, windowsVirtualKeyCode: keyCode, modifiers });
  }
}

// Imports one of the page's own modules and evaluates `use` over it (as m).
export const withModule = (file, use) => `import('./app/${file}').then((m) => ${use})`;

export const pageHost = (app, msg) => app.page.eval(withModule('host-link.js', `m.toHost(${JSON.stringify(msg)})`));

// The reference host, with every line the window writes to it kept in a file: tests assert on
// messages the host itself does not answer.
export async function startWithRealHost(options = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'zr-pane-'));
  const log = join(dir, 'to-host.jsonl');
  const hostBin = join(resolve(buildDir || join(repoRoot, 'build')), 'bin', 'zezodo-host');
  const app = await startApp({
    ...options, buildDir, host: 'shell', hostScript: `tee -a '${log}' | '${hostBin}'`,
  });
  const sent = () => {
    let text = '';
    try {
      text = readFileSync(log, 'utf8');
    } catch {
      return [];
    }
    return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
  };
  const close = app.close.bind(app);
  app.close = async () => {
    await close();
    rmSync(dir, { recursive: true, force: true });
  };
  app.sent = sent;
  app.waitSent = async (pred, ms = 10000) => {
    const end = Date.now() + ms;
    for (;;) {
      const found = sent().find(pred);
      if (found) return found;
      if (Date.now() > end) throw new Error(`host got no matching message within ${ms} ms`);
      await sleep(50);
    }
  };
  return app;
}
