// The composer: sending, delivery while the agent works, and the field's keys.
import { S } from './state.js';
import { $ } from './dom.js';
import { send } from './host-link.js';
import { deliveryHow } from './composer-rules.js';
import { field, readValue, refit, tidy, updateSend, putText, pasteText, insertLineBreak, dropText } from './composer-field.js';
import { redrawHint, overrideHint } from './hint.js';
import { setStage, statusOff } from './status-line.js';
import { currentModes, nextPermissionMode } from './controls.js';
import { slashKeys, updateSlash, hideSlash } from './slash-menu.js';
import { queueHasItems, takeLastQueued } from './queue.js';
import { attachFiles } from './attachments.js';

function sendNow(alternate = false) {
  let text = readValue().trim();
  if (!text && $('files').children.length) text = 'Посмотри на вложение';
  if (!text) return;
  const msg = { text, ...currentModes() };
  if (S.busy) msg.how = deliveryHow(S.settings.newMessages, alternate, text);
  send('send', msg);
  S.lastSent = text;
  S.interrupted = false;
  field().replaceChildren();
  updateSend();
  refit();
  hideSlash();
  if (!S.busy) setStage('Отправляю задачу');
  redrawHint();
}

// The host could not deliver a task: it comes back, but never over what the user typed since.
export function onRestoreInput(msg) {
  if (!readValue().trim() && typeof msg.text === 'string') putText(msg.text);
  else field().focus();
  statusOff();
}

function onKey(e) {
  if (e.isComposing || e.keyCode === 229) return;
  if (slashKeys(e)) return;
  const plain = !e.shiftKey && !e.altKey && !e.ctrlKey && !e.metaKey;
  if (e.key === 'ArrowUp' && plain && readValue() === '' && queueHasItems()) {
    e.preventDefault();
    putText(takeLastQueued());
  } else if (e.key === 'Tab' && e.shiftKey) {
    e.preventDefault();
    nextPermissionMode();
  } else if (e.key === 'Enter') {
    e.preventDefault();
    const sends = S.settings.submitWithCmdEnter === true ? e.metaKey || e.ctrlKey : !e.shiftKey;
    if (sends) sendNow(e.altKey);
    else insertLineBreak();
  }
}

export function installComposer() {
  const inp = field();
  inp.addEventListener('keydown', onKey);
  inp.addEventListener('input', () => {
    tidy();
    overrideHint('');
    refit();
    updateSend();
    updateSlash();
  });
  inp.addEventListener('paste', (e) => {
    e.preventDefault();
    const files = [...(e.clipboardData?.files || [])];
    if (files.length) attachFiles(files);
    else pasteText(e.clipboardData?.getData('text/plain') || '');
    tidy();
    updateSend();
    refit();
    updateSlash();
  });
  inp.addEventListener('click', (e) => {
    const link = e.target.closest?.('a');
    if (!link) return;
    e.preventDefault();
    if (e.metaKey || e.ctrlKey) send('openUrl', { url: link.getAttribute('href') });
  });
  inp.addEventListener('drop', (e) => {
    if (e.dataTransfer?.files.length || e.dataTransfer?.types.includes('text/uri-list')) return;
    e.preventDefault();
    dropText(e, e.dataTransfer?.getData('text/plain') || '');
  });
  inp.addEventListener('blur', () => setTimeout(hideSlash, 150));
  window.addEventListener('resize', () => inp.textContent === '' && refit());
  $('send').addEventListener('click', (e) => sendNow(e.altKey));
}
