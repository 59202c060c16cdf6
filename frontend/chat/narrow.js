// A panel too narrow to work in asks for its width back, and below 220 px covers itself.
import { $ } from './dom.js';
import { send } from './host-link.js';

let lastAsk = -Infinity;

export function installNarrowGuard() {
  new ResizeObserver(() => {
    const width = document.documentElement.clientWidth;
    if (width < 400 && Date.now() - lastAsk >= 3000) {
      lastAsk = Date.now();
      send('tooNarrow', { width });
    }
    const tight = width <= 220;
    $('tight').hidden = !tight;
    document.body.classList.toggle('tight', tight);
  }).observe(document.documentElement);
}
