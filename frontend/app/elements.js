// Building the dialogs' markup from code: every text goes in as text, never as markup.

// el('div', { className: 'x', id: 'y', hidden: true }, child, 'text', …)
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(props)) {
    if (value === undefined || value === null) continue;
    if (name in node && !name.startsWith('aria') && name !== 'role' && name !== 'for') node[name] = value;
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    node.append(typeof child === 'string' ? document.createTextNode(child) : child);
  }
  return node;
}

export function button(text, className, onClick, props = {}) {
  const b = el('button', { type: 'button', className, ...props }, text);
  if (onClick) b.addEventListener('click', onClick);
  return b;
}

// A dialog's head: its title and the close button "×" (tooltip "Закрыть (Esc)").
export function dialogHead(title, onClose, titleId) {
  return el('div', { className: 'dlg-head' },
    el('h2', { className: 'dlg-title', id: titleId }, title),
    button('×', 'toast-x', onClose, { title: 'Закрыть (Esc)', 'aria-label': 'Закрыть' }));
}

// A note line: shown only with text, in the soft accent colour when good, else in red.
export function setNote(node, text, ok) {
  node.textContent = text || '';
  node.hidden = !text;
  node.classList.toggle('ok', Boolean(ok));
  node.classList.toggle('bad', !ok);
}
