// Building page markup from code, for both pages. `class`, `text` (always as text) and `html` (the
// page's own markup only: icons, rendered Markdown) set what they name, `on…` adds a listener,
// anything else is an attribute; null, undefined and false leave a property out. Strings among the
// children become text nodes, never markup.
export function h(tag, props, ...kids) {
  const el = document.createElement(tag);
  for (const [key, value] of Object.entries(props || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key === 'class') el.className = value;
    else if (key === 'text') el.textContent = value;
    else if (key === 'html') el.innerHTML = value;
    else if (key.startsWith('on')) el.addEventListener(key.slice(2), value);
    else el.setAttribute(key, value === true ? '' : String(value));
  }
  for (const kid of kids.flat()) if (kid !== null && kid !== undefined && kid !== false) el.append(kid);
  return el;
}
