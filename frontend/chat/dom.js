// Building elements. Strings among the children become text nodes, never markup.
export const $ = (id) => document.getElementById(id);

export function h(tag, props, ...kids) {
  const el = document.createElement(tag);
  for (const [key, value] of Object.entries(props || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key === 'class') el.className = value;
    else if (key === 'text') el.textContent = value;
    else if (key === 'html') el.innerHTML = value; // the page's own markup only (icons, rendered Markdown)
    else if (key.startsWith('on')) el.addEventListener(key.slice(2), value);
    else el.setAttribute(key, value === true ? '' : String(value));
  }
  for (const kid of kids.flat()) if (kid !== null && kid !== undefined && kid !== false) el.append(kid);
  return el;
}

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
