// Alerts and confirmations drawn in the page. The platform's own boxes would stop the page's
// event loop (and a window without a visible screen could never answer them); these keep it
// running. Enter answers yes, Esc answers no; focus goes back where it was.
let open = null;

// value: when a string, the card asks for a line of text pre-filled with it and answers with the
// text (or null on cancel).
function dialog(text, withCancel, value) {
  if (open) open.finish(false);
  return new Promise((resolve) => {
    const back = document.activeElement;
    const veil = document.createElement('div');
    veil.className = 'veil on ask-veil';
    veil.setAttribute('role', withCancel ? 'alertdialog' : 'dialog');
    veil.setAttribute('aria-modal', 'true');
    const card = document.createElement('div');
    card.className = 'card ask-card';
    const body = document.createElement('p');
    body.className = 'ask-text';
    body.textContent = String(text);
    let field = null;
    if (typeof value === 'string') {
      field = document.createElement('input');
      field.type = 'text';
      field.className = 'ask-input';
      field.value = value;
      field.spellcheck = false;
      field.setAttribute('aria-label', String(text));
    }
    const row = document.createElement('div');
    row.className = 'ask-row';
    const yes = document.createElement('button');
    yes.type = 'button';
    yes.className = 'btn primary ask-yes';
    yes.textContent = 'ОК';
    if (withCancel) {
      const no = document.createElement('button');
      no.type = 'button';
      no.className = 'btn ask-no';
      no.textContent = 'Отмена';
      no.addEventListener('click', () => finish(false));
      row.appendChild(no);
    }
    row.appendChild(yes);
    card.append(body, ...(field ? [field] : []), row);
    veil.appendChild(card);

    const onKey = (e) => {
      if (e.key === 'Escape' || e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        finish(e.key === 'Enter');
      }
    };
    function finish(answer) {
      if (open !== handle) return;
      open = null;
      window.removeEventListener('keydown', onKey, true);
      veil.remove();
      if (back && typeof back.focus === 'function' && back.isConnected) back.focus({ preventScroll: true });
      if (field) resolve(answer ? field.value : null);
      else resolve(answer);
    }
    const handle = { finish };
    open = handle;
    yes.addEventListener('click', () => finish(true));
    window.addEventListener('keydown', onKey, true);
    document.body.appendChild(veil);
    if (field) {
      field.focus({ preventScroll: true });
      field.select();
    } else {
      yes.focus({ preventScroll: true });
    }
  });
}

export const alertText = (text) => dialog(text, false).then(() => undefined);
export const confirmText = (text) => dialog(text, true);
export const promptText = (text, value = '') => dialog(text, true, String(value));
