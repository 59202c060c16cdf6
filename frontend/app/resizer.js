// Dragging the edge between the chat and the working pane. While dragging only the width value
// changes; storing and refitting the pane's contents wait for the pointer to let go.
import { emit } from './hub.js';
import { applyPaneWidth, layout, storeLayout } from './layout.js';
import { paneWidthAt } from './layout-rules.js';

export function wireResizer() {
  const app = document.getElementById('app');
  const strip = document.getElementById('resizer');
  let dragging = false;

  strip.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    dragging = true;
    strip.setPointerCapture(e.pointerId);
    app.classList.add('resizing');
  });
  strip.addEventListener('pointermove', (e) => {
    if (!dragging) return;
    layout.paneW = paneWidthAt(window.innerWidth, e.clientX);
    applyPaneWidth();
  });
  const end = () => {
    if (!dragging) return;
    dragging = false;
    app.classList.remove('resizing');
    storeLayout();
    emit('pane-resized');
  };
  strip.addEventListener('pointerup', end);
  strip.addEventListener('pointercancel', end);
  strip.addEventListener('lostpointercapture', end);
}
