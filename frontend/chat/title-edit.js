// Editing a conversation title in place: Enter keeps the new name, Escape puts the old one back.
// The new name is the trimmed text cut to 80 characters, or `fallback` when empty.
export function editTitle(el, { fallback, onDone, onCancel }) {
  const old = el.textContent;
  el.contentEditable = 'true';
  el.focus();
  const range = document.createRange();
  range.selectNodeContents(el);
  window.getSelection().removeAllRanges();
  window.getSelection().addRange(range);
  let ended = false;
  const end = (cancel) => {
    if (ended) return;
    ended = true;
    el.contentEditable = 'false';
    el.removeEventListener('keydown', keys);
    el.removeEventListener('blur', blur);
    if (cancel) {
      el.textContent = old;
      onCancel?.();
      return;
    }
    const name = el.textContent.trim().slice(0, 80) || fallback(old);
    el.textContent = name;
    onDone(name, old);
  };
  const keys = (e) => {
    if (e.isComposing) return;
    if (e.key === 'Enter' || e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      end(e.key === 'Escape');
    }
  };
  const blur = () => end(false);
  el.addEventListener('keydown', keys);
  el.addEventListener('blur', blur);
}
