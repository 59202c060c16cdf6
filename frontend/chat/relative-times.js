// Times under answers read relative to now ("только что", "5 мин назад") and are rewritten while
// the page is open, so an answer left on screen does not stay "только что".
import { ago } from './fmt.js';

const EVERY_MS = 20000;

export function relativeTime(el, iso) {
  el.dataset.when = iso;
  el.textContent = ago(iso);
  return el;
}

function refresh() {
  const now = Date.now();
  for (const el of document.querySelectorAll('[data-when]')) {
    const text = ago(el.dataset.when, now);
    if (el.textContent !== text) el.textContent = text;
  }
}

export function installRelativeTimes() {
  setInterval(refresh, EVERY_MS);
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) refresh();
  });
}
