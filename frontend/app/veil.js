// The window's dialogs (the `*Veil` overlays of index.html) share one behaviour: one open at a
// time (opening one that is open only brings focus back into it; opening another closes the
// first), Escape and a press on the dimmed backdrop close it, focus moves into its card and comes
// back to where it was when it closes.
let current = null; // { veil, back, onClose, onPress, canClose }

// Whether Esc or the backdrop may close the open dialog now.
const mayClose = () => !current.canClose || current.canClose();

function focusables(root) {
  return [...root.querySelectorAll(
    'button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])',
  )].filter((el) => !el.hidden && el.getClientRects().length > 0);
}

function focusInto(veil, target) {
  const card = veil.querySelector('.card') || veil;
  const first = target || focusables(card)[0] || card;
  if (first === card && !card.hasAttribute('tabindex')) card.setAttribute('tabindex', '-1');
  first.focus({ preventScroll: true });
}

// Opens the veil with this id. `onClose(why)` runs once when it closes ("esc", "backdrop" or
// "code"); `focus` names the element that takes the focus (default: the card's first control);
// `canClose()`, when given, may keep Esc and the backdrop from closing it (work under way).
export function openVeil(id, { onClose = null, focus = null, canClose = null } = {}) {
  const veil = document.getElementById(id);
  if (!veil) return null;
  if (current && current.veil === veil) {
    if (onClose) current.onClose = onClose;
    current.canClose = canClose;
    focusInto(veil, focus);
    return veil;
  }
  if (current) closeVeil(current.veil.id);
  const back = document.activeElement;
  const onPress = (e) => {
    if (e.target === veil && mayClose()) closeVeil(id, 'backdrop');
  };
  current = { veil, back, onClose, onPress, canClose };
  veil.addEventListener('mousedown', onPress);
  veil.classList.add('on');
  focusInto(veil, focus);
  return veil;
}

// Closes the veil with this id if it is the open one; anything else is left as it is.
export function closeVeil(id, why = 'code') {
  if (!current || current.veil.id !== id) return false;
  const { veil, back, onClose, onPress } = current;
  current = null;
  veil.removeEventListener('mousedown', onPress);
  veil.classList.remove('on');
  if (back && back.isConnected && typeof back.focus === 'function') back.focus({ preventScroll: true });
  if (onClose) onClose(why);
  return true;
}

export const openVeilId = () => (current ? current.veil.id : null);

// Escape belongs to the open dialog before any other key handling of the page (menus, the
// preview's picking, the editor): this listener is installed when the first dialog module loads.
window.addEventListener('keydown', (e) => {
  if (!current || e.key !== 'Escape' || e.isComposing) return;
  // A confirmation asked from inside the dialog sits above it: its Esc answers only it.
  if (document.querySelector('.ask-veil')) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  if (mayClose()) closeVeil(current.veil.id, 'esc');
}, true);
