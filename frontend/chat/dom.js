// The chat's element helpers.
import { h } from '../common/markup.js';

export const $ = (id) => document.getElementById(id);

// Runs fn once on the next animation frame or after 80 ms, whichever comes first: a hidden or
// background window draws no frames.
export function nextFrame(fn) {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    fn();
  };
  const timer = setTimeout(run, 80);
  requestAnimationFrame(run);
}

export const icon = (name) => h('span', { class: `i i-${name}`, 'aria-hidden': 'true' });

// Drawings of the page's own, parsed once and cloned.
const parsed = new Map();
export function drawing(markup) {
  let template = parsed.get(markup);
  if (!template) {
    template = document.createElement('template');
    template.innerHTML = markup;
    parsed.set(markup, template);
  }
  return template.content.firstChild.cloneNode(true);
}

export const isEditable = (el) =>
  Boolean(el && el.nodeType === 1 && (el.matches('input, textarea, select') || el.isContentEditable));

// A button that did its job turns green for a moment.
export function flash(button) {
  button.classList.add('done');
  setTimeout(() => button.classList.remove('done'), 1200);
}
