// Attachments: the paper clip, files dropped or pasted into the page, dropped addresses, and the
// chips the host confirms with `attached`.
import { $, icon } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { MAX_BYTES, countsAsDrag, droppedUris, chipKind } from './attach-rules.js';
import { updateSend, field } from './composer-field.js';
import { overrideHint } from './hint.js';

const CHIP_ICONS = { element: 'pointer', image: 'picture', folder: 'folder', file: 'doc' };

function readAsDataUrl(file) {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null);
    reader.onerror = () => resolve(null);
    reader.readAsDataURL(file);
  });
}

// One after another; too large or unreadable files are skipped without a word.
export async function attachFiles(files) {
  for (const file of files) {
    if (file.size > MAX_BYTES) continue;
    const data = await readAsDataUrl(file);
    if (data) send('attachData', { name: file.name || 'изображение.png', data });
  }
}

export function onAttached(msg) {
  const text = typeof msg.text === 'string' ? msg.text : '';
  const { type, name } = chipKind(text, msg.kind);
  const chip = h('span', { class: `att att-${type}`, title: text }, h('span', { class: 'att-icon' }, icon(CHIP_ICONS[type])),
    h('span', { class: 'att-name' }, name));
  if (msg.id !== undefined && msg.id !== null) {
    chip.append(h('button', { type: 'button', class: 'att-x', title: 'Убрать', 'aria-label': 'Убрать вложение',
      onclick: () => {
        send('detach', { id: msg.id });
        chip.remove();
        updateSend();
      } }, '×'));
  }
  $('files').append(chip);
  updateSend();
  if (msg.focus === true) {
    field().focus();
    if (field().textContent === '') overrideHint('Что поправить в выбранном элементе?');
  }
}

export function clearAttachments() {
  $('files').replaceChildren();
  updateSend();
}

export function installAttachments() {
  $('clip').addEventListener('click', () => send('attach'));
  let depth = 0;
  let lastOver = 0;
  const setDropping = (on) => document.body.classList.toggle('dropping', on);
  const touch = () => {
    lastOver = Date.now();
    setTimeout(() => {
      if (Date.now() - lastOver >= 400) {
        depth = 0;
        setDropping(false);
      }
    }, 420);
  };
  window.addEventListener('dragenter', (e) => {
    if (!countsAsDrag(e.dataTransfer?.types)) return;
    depth += 1;
    setDropping(true);
    touch();
  });
  window.addEventListener('dragover', (e) => {
    if (!countsAsDrag(e.dataTransfer?.types)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    touch();
  });
  window.addEventListener('dragleave', (e) => {
    if (!countsAsDrag(e.dataTransfer?.types)) return;
    depth = Math.max(0, depth - 1);
    if (!depth) setDropping(false);
  });
  window.addEventListener('drop', (e) => {
    const dt = e.dataTransfer;
    if (!countsAsDrag(dt?.types)) return;
    e.preventDefault();
    depth = 0;
    setDropping(false);
    if (dt.files.length) {
      attachFiles([...dt.files]);
      return;
    }
    const uris = droppedUris(dt.getData('application/vnd.code.uri-list'), dt.getData('text/uri-list'));
    if (uris.length) send('attachUris', { uris });
  });
}
