// Starts the real application (offscreen, temporary HOME) and drives its page over the DevTools
// protocol. The agent host is either the scripted one of the tests or the real one.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import {
  chmodSync, linkSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync,
  writeFileSync,
} from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import CDP from 'chrome-remote-interface';
import { secretService } from './secret-service.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '..', '..');

// Deadlines are read from the monotonic clock: the machine's wall clock may be set while a test waits.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Applications still running when the test process ends (a failed or timed-out test, or one
// stopped by a signal) are killed with it, so none is left behind.
const running = new Set();
process.on('exit', () => {
  for (const pid of running) {
    try { process.kill(-pid, 'SIGKILL'); } catch { /* gone */ }
  }
});
// A test process ended by a signal (a run's time limit) leaves without 'exit' unless asked.
for (const [signal, number] of [['SIGTERM', 15], ['SIGINT', 2], ['SIGHUP', 1]]) {
  process.once(signal, () => process.exit(128 + number));
}

async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

function placeExecutable(from, to) {
  try {
    linkSync(from, to);
  } catch {
    copyFileSync(from, to);
    chmodSync(to, 0o755);
  }
}

// A scripted host answers the window's start like the reference host: a user is signed in.
export const SIGNED_IN = { type: 'shell.account', signedIn: true, email: 'anna@example.ru', tariff: '' };

// Collects the lines the application writes to the scripted host and sends it lines to write.
class ScriptedHost {
  // account: what the host says at shell.ready about who is signed in (null: nothing at all, so
  // the sign-in card stays).
  constructor(account) {
    this.account = account;
    this.received = [];
    this.receivedAt = []; // performance.now() at each received message's arrival
    this.raw = [];
    this.waiters = [];
    this.socket = null;
    this.connected = new Promise((r) => { this.onConnect = r; });
    this.server = createServer((socket) => {
      this.socket = socket;
      socket.setEncoding('utf8');
      let pending = '';
      socket.on('data', (chunk) => {
        pending += chunk;
        let nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
          this.take(pending.slice(0, nl));
          pending = pending.slice(nl + 1);
        }
      });
      socket.on('error', () => {});
      this.onConnect();
    });
  }
  async listen() {
    await new Promise((r) => this.server.listen(0, '127.0.0.1', r));
    return this.server.address().port;
  }
  take(line) {
    this.raw.push(line);
    let message;
    try { message = JSON.parse(line); } catch { return; }
    this.received.push(message);
    this.receivedAt.push(performance.now());
    if (message && message.type === 'shell.ready' && this.account) this.send(this.account);
    this.waiters = this.waiters.filter((w) => {
      if (!w.pred(message)) return true;
      clearTimeout(w.timer);
      w.resolve(message);
      return false;
    });
  }
  // Writes one message (any JSON value) as one line of the host's output.
  async send(message) { await this.sendRaw(JSON.stringify(message)); }
  async sendRaw(line) {
    await this.connected;
    this.socket.write(`${line}\n`);
  }
  // Ends the host process (its output closes).
  async exit() {
    await this.connected;
    this.socket.write('\u0000exit\n');
  }
  waitFor(pred, ms = 10000) {
    const found = this.received.find(pred);
    if (found) return Promise.resolve(found);
    return new Promise((resolvePromise, reject) => {
      const waiter = { pred, resolve: resolvePromise };
      waiter.timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`host: no matching message within ${ms} ms; received ${JSON.stringify(this.received).slice(-2000)}`));
      }, ms);
      this.waiters.push(waiter);
    });
  }
  close() {
    if (this.socket) this.socket.destroy();
    this.server.close();
  }
}

// The compiled-in pages run as one bundle per page, which keeps a table of its modules
// (`__zrModules`, the very instances the page runs). A test's `import('./app/x.js')` is answered
// from that table; the unbundled tree (ZOREVO_FRONTEND_DIR) has no table and imports the file.
const PAGE_IMPORT = /import\((['"])\.\/((?:app|chat|common)\/[\w.-]+\.js)\1\)/g;
export const reachModules = (expression) => expression.replace(PAGE_IMPORT, (_, quote, file) => {
  const name = JSON.stringify(file);
  return `((table) => (!table ? import('./${file}') : table[${name}] ? Promise.resolve(table[${name}])`
    + ` : Promise.reject(new Error('the page has no module ' + ${name}))))(globalThis.__zrModules)`;
});

// Evaluation in one document: the main page, or the chat frame inside it.
class Target {
  constructor(cdp, wrap) {
    this.cdp = cdp;
    this.wrap = wrap;
  }
  async eval(expression) {
    const { result, exceptionDetails } = await this.cdp.Runtime.evaluate({
      expression: this.wrap(reachModules(expression)), awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) {
      const text = exceptionDetails.exception?.description || exceptionDetails.text;
      throw new Error(`eval failed: ${text}\n${expression}`);
    }
    return result.value;
  }
  async waitFor(expression, ms = 10000) {
    const end = performance.now() + ms;
    let last;
    for (;;) {
      try {
        last = await this.eval(expression);
        if (last) return last;
      } catch (error) {
        last = error.message;
      }
      if (performance.now() > end) throw new Error(`timed out waiting for ${expression} (last: ${last})`);
      await sleep(50);
    }
  }
}

const inChat = (expression) => `(() => {
  const frame = document.getElementById('chat');
  if (!frame || !frame.contentWindow) throw new Error('no chat frame');
  return frame.contentWindow.eval(${JSON.stringify(`(async () => (${expression}))()`)});
})()`;

// options: account: the scripted host's answer to shell.ready (default SIGNED_IN; null: none);
// host 'scripted' (default), 'real', 'shell' (with hostScript) or 'none'; home: a HOME folder (default: a new temporary
// one); env: extra environment; frontendDir: serve the pages from this folder instead of the
// compiled-in copy; buildDir: where bin/zorevo-ri is (default build/); args: extra arguments;
// keychain: false runs the real host without the private Secret Service it otherwise gets, as a
// desktop user has one;
// selfContained: the run's folder is marked as an application folder that updates itself (give
// `home` outside it, since an update replaces the whole folder).
export async function startApp(options = {}) {
  // ZR_E2E_BUILD_DIR and ZR_E2E_FRONTEND_DIR point a whole run at another build or at the pages
  // on disk.
  const buildDir = resolve(options.buildDir || process.env.ZR_E2E_BUILD_DIR || join(repoRoot, 'build'));
  const runsDir = join(buildDir, 'e2e-runs');
  mkdirSync(runsDir, { recursive: true });
  const dir = mkdtempSync(join(runsDir, 'run-'));
  const home = options.home || join(dir, 'home');
  mkdirSync(home, { recursive: true });
  placeExecutable(join(buildDir, 'bin', 'zorevo-ri'), join(dir, 'zorevo-ri'));

  const hostKind = options.host || 'scripted';
  let host = null;
  let keychain = null;
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_STATE_HOME: join(home, '.local', 'state'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    TMPDIR: dir,
    QT_QPA_PLATFORM: options.platform || 'offscreen',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu --disable-features=VizDisplayCompositor',
    ...options.env,
  };
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const frontendDir = options.frontendDir || process.env.ZR_E2E_FRONTEND_DIR;
  if (frontendDir) env.ZOREVO_FRONTEND_DIR = resolve(frontendDir);
  if (hostKind === 'scripted') {
    host = new ScriptedHost(options.account === undefined ? SIGNED_IN : options.account);
    env.ZR_SCRIPTED_HOST_PORT = String(await host.listen());
    const script = join(dir, 'zezodo-host');
    writeFileSync(script, `#!/bin/sh\nexec "${process.execPath}" "${join(here, 'scripted-host.mjs')}"\n`);
    chmodSync(script, 0o755);
  } else if (hostKind === 'real') {
    placeExecutable(join(buildDir, 'bin', 'zezodo-host'), join(dir, 'zezodo-host'));
    if (options.keychain !== false && !options.env?.DBUS_SESSION_BUS_ADDRESS) {
      keychain = await secretService({ home });
      env.DBUS_SESSION_BUS_ADDRESS = keychain.address;
    }
  } else if (hostKind === 'shell') {
    // A host written as a shell script by the test (options.hostScript).
    writeFileSync(join(dir, 'zezodo-host'), `#!/bin/sh\n${options.hostScript}\n`);
    chmodSync(join(dir, 'zezodo-host'), 0o755);
  }

  if (options.selfContained) writeFileSync(join(dir, 'update-in-place'), '');

  const port = await freePort();
  env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${port}`;
  const child = spawn(join(dir, 'zorevo-ri'), options.args || [], {
    env, cwd: dir, stdio: ['ignore', 'pipe', 'pipe'], detached: true,
  });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  running.add(child.pid);
  const exited = new Promise((r) => child.on('exit', (code, signal) => {
    running.delete(child.pid);
    r({ code, signal });
  }));
  let hasExited = false;
  exited.then(() => { hasExited = true; });

  let cdp;
  const end = performance.now() + 30000;
  for (;;) {
    if (hasExited) throw new Error(`application exited at start:\n${output}`);
    try {
      const targets = await CDP.List({ host: '127.0.0.1', port });
      const page = targets.find((t) => t.type === 'page' && t.url.startsWith('zorevo://app/'));
      if (page) {
        cdp = await CDP({ host: '127.0.0.1', port, target: page });
        break;
      }
    } catch { /* not listening yet */ }
    if (performance.now() > end) throw new Error(`no page target within 30 s:\n${output}`);
    await sleep(100);
  }
  await cdp.Runtime.enable();
  await cdp.Page.enable();

  const page = new Target(cdp, (e) => e);
  // The window tells the host it is there from its first script, before its modules have run.
  // A test starts once they have, as a user's first action would: the bundle is a deferred module
  // script, run after the document is parsed and before DOMContentLoaded ends (a test that went on
  // at the parse's end once failed to import a page module).
  await page.waitFor("performance.getEntriesByType('navigation')[0]?.domContentLoadedEventEnd > 0", 30000);
  const app = {
    dir, home, host, cdp, page, exited, env, pid: child.pid,
    executable: join(dir, 'zorevo-ri'),
    chat: new Target(cdp, inChat),
    get output() { return output; },
    get running() { return !hasExited; },
    async screenshot(file) {
      const { data } = await cdp.Page.captureScreenshot({ format: 'png' });
      writeFileSync(file, Buffer.from(data, 'base64'));
    },
    async close() {
      try { await cdp.close(); } catch { /* already gone */ }
      if (!hasExited) {
        try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
        await exited;
      }
      if (host) host.close();
      if (keychain) await keychain.stop();
      // Programs the host started in process groups of their own (a dev server, a headless
      // browser) are still this run's: they name its folder on their command line.
      killProgramsNaming(dir);
      rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
  Object.assign(page, inputHelpers(cdp));
  return app;
}

function killProgramsNaming(dir) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes(dir)) process.kill(Number(entry), 'SIGKILL');
    } catch { /* gone, or not ours */ }
  }
}

function inputHelpers(cdp) {
  const modifierBits = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };
  return {
    // key: the DOM key ("Enter", "n"); code: the physical key ("KeyN"); modifiers: ["Control"].
    async key({ key, code, modifiers = [], text }) {
      const bits = modifiers.reduce((m, k) => m | modifierBits[k], 0);
      const base = { key, code: code || key, modifiers: bits };
      const typed = text !== undefined ? text : (key.length === 1 && !bits ? key : undefined);
      await cdp.Input.dispatchKeyEvent({ ...base, type: typed ? 'keyDown' : 'rawKeyDown', text: typed });
      await cdp.Input.dispatchKeyEvent({ ...base, type: 'keyUp' });
    },
    async type(text) { await cdp.Input.insertText({ text }); },
    async click(target) {
      let x = target?.x;
      let y = target?.y;
      if (typeof target === 'string') {
        // The window may still be settling into its size, or its columns sliding (a form laid out
        // at the edge of wrapping moves its buttons in the last pixels of that): wait until the
        // layout's finite transitions have ended and the element's centre really hits the
        // element, then press there.
        const probe = `(async () => {
          const moving = document.getAnimations().filter((a) => a.playState === 'running'
            && Number.isFinite(a.effect?.getComputedTiming().endTime));
          await Promise.all(moving.map((a) => a.finished.catch(() => {})));
          const el = document.querySelector(${JSON.stringify(target)});
          const r = el.getBoundingClientRect();
          const [cx, cy] = [r.x + r.width / 2, r.y + r.height / 2];
          const hit = document.elementFromPoint(cx, cy);
          return [cx, cy, !!hit && (el === hit || el.contains(hit))];
        })()`;
        const end = performance.now() + 5000;
        for (;;) {
          const { result, exceptionDetails } = await cdp.Runtime.evaluate({ expression: probe, returnByValue: true, awaitPromise: true });
          if (exceptionDetails) throw new Error(`no element ${target} to click`);
          let hits;
          [x, y, hits] = result.value;
          if (hits || performance.now() > end) break;
          await new Promise((r) => setTimeout(r, 50));
        }
      }
      for (const type of ['mousePressed', 'mouseReleased']) {
        await cdp.Input.dispatchMouseEvent({ type, x, y, button: 'left', clickCount: 1 });
      }
    },
  };
}
