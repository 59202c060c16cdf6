// The terminal emulator (xterm and its fit addon), loaded when a terminal is first needed. Once
// the editor's module loader is on the page, the libraries register with it instead of setting
// their globals, so they are then asked of that loader.
import { addScript, addStylesheet, loadOnce } from './page-scripts.js';

const XTERM = 'vendor/xterm/xterm.js';
const FIT = 'vendor/xterm/addon-fit.js';
const STYLES = 'vendor/xterm/xterm.css';

export const hasEmulator = () => typeof window.Terminal === 'function'
  && Boolean(window.FitAddon) && typeof window.FitAddon.FitAddon === 'function';

const amdLoader = () => typeof globalThis.define === 'function' && Boolean(globalThis.define.amd)
  && typeof globalThis.require === 'function';

const viaAmd = (src) => new Promise((resolve, reject) => {
  globalThis.require([new URL(src, document.baseURI).href], resolve, reject);
});

// Resolves once window.Terminal and window.FitAddon are there.
export function loadEmulator() {
  return loadOnce('emulator', async () => {
    if (hasEmulator()) return;
    const styled = addStylesheet(STYLES);
    if (amdLoader()) {
      const [xterm, fit] = await Promise.all([viaAmd(XTERM), viaAmd(FIT)]);
      window.Terminal = xterm.Terminal;
      window.FitAddon = fit;
    } else {
      await addScript(XTERM);
      await addScript(FIT);
    }
    await styled;
    if (!hasEmulator()) throw new Error('эмулятор терминала не загрузился');
  });
}
