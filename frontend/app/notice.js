// The notice strip over the working area (`pdfToast`): a text, optional buttons and a close mark
// "×". Each notice hides itself after 20 s unless the timer is cancelled.
const HIDE_AFTER_MS = 20000;
let timer = 0;

const strip = () => document.getElementById('pdfToast');

export function cancelNoticeTimer() {
  clearTimeout(timer);
  timer = 0;
}

export function hideNotice() {
  cancelNoticeTimer();
  strip().hidden = true;
}

// parts: texts and elements shown in order before the close mark.
export function showNotice(parts, { error = false } = {}) {
  cancelNoticeTimer();
  const el = strip();
  const close = el.querySelector('.toast-x');
  for (const child of [...el.childNodes]) if (child !== close) child.remove();
  for (const part of [].concat(parts)) {
    el.insertBefore(typeof part === 'string' ? textPart(part) : part, close);
  }
  el.classList.toggle('error', error);
  el.hidden = false;
  timer = setTimeout(hideNotice, HIDE_AFTER_MS);
  return el;
}

function textPart(text) {
  const span = document.createElement('span');
  span.className = 'toast-t';
  span.textContent = text;
  return span;
}

// Adds a button before the close mark unless one with that class is there already.
export function addNoticeButton(className, label, onClick) {
  const el = strip();
  if (el.querySelector(`.${className}`)) return null;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = `btn ${className}`;
  button.textContent = label;
  button.addEventListener('click', onClick);
  el.insertBefore(button, el.querySelector('.toast-x'));
  return button;
}

export function wireNotice() {
  strip().querySelector('.toast-x').addEventListener('click', hideNotice);
}
