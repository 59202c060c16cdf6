// Drives the chat view inside the application through the scripted host: what the host sends
// reaches the chat through the window, what the chat sends arrives at the host.
import { startApp } from './harness.mjs';

const buildDir = process.env.ZR_E2E_BUILD_DIR || undefined;
// While pages are being edited they can be served from disk instead of the compiled-in copy.
const frontendDir = process.env.ZR_E2E_FRONTEND_DIR || undefined;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// options.env: extra environment of the application (engine switches, for one).
export async function withChat(run, options = {}) {
  const app = await startApp({ buildDir, frontendDir, env: options.env });
  try {
    // The window listens to the host from `shell.ready` on; the chat's page is up when styled.
    await app.host.waitFor((m) => m.type === 'shell.ready', 20000);
    await app.chat.waitFor(`document.body.classList.contains('full')`, 20000);
    const c = helpers(app);
    // The host's messages reach the chat once the window has seen the chat ready.
    await c.settle();
    await run(app, c);
  } finally {
    await app.close();
  }
}

function helpers(app) {
  let marks = 0;
  return {
    // Resolves once the chat has handled everything the host sent before: `title` is handled in
    // order with the rest.
    async settle() {
      marks += 1;
      await app.host.send({ type: 'title', text: `метка ${marks}` });
      await app.chat.waitFor(`document.getElementById('title').textContent === 'метка ${marks}'`);
    },
    async focus() {
      await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
    },
    field: () => app.chat.eval(`document.getElementById('inp').textContent`),
    key: (key, modifiers = []) => app.page.key({ key, code: key.length === 1 ? `Key${key.toUpperCase()}` : key, modifiers }),
    sent: (type) => app.host.received.filter((m) => m.type === type),
    // Each direct child of the feed as "class: text" (a step group by its header; text cut to 80
    // characters).
    feed: () => app.chat.eval(`[...document.getElementById('log').children].map((c) =>
      c.className + ': ' + (c.querySelector(':scope > .grp-head') || c).textContent.slice(0, 80))`),
  };
}
