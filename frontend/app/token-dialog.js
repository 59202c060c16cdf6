// The protected field for a connector's token (`tokenVeil`). The token is typed here and not in
// the chat, since the conversation goes to the model: it goes straight to the host, which keeps
// it in the system keychain. The window keeps nothing of it once the prompt closes.
import { h } from '../common/markup.js';
import { tokenValue } from './account-rules.js';
import { button } from './elements.js';
import { toHost } from './host-link.js';
import { handleShell } from './shell-messages.js';
import { closeVeil, openVeil } from './veil.js';

const VEIL = 'tokenVeil';
const byId = (id) => document.getElementById(id);

let pending = null; // { id, url } of the request on screen

// Answers the pending request once, with the value or null, and hides the prompt.
function finish(value) {
  if (!pending) return;
  const { id } = pending;
  pending = null;
  byId('tValue').value = '';
  toHost({ type: 'shell.token', id, value });
  closeVeil(VEIL);
}

function build() {
  const card = byId(VEIL).querySelector('.card');
  byId(VEIL).setAttribute('aria-labelledby', 'tTitle');
  const field = h('input', {
    type: 'password', id: 'tValue', placeholder: 'Вставьте токен', required: true, minLength: 8,
    autocomplete: 'off', spellcheck: 'false', 'aria-label': 'Токен',
  });
  const where = h('a', { href: '#', id: 'tWhere', class: 'l-link' }, 'Где взять токен');
  where.addEventListener('click', (e) => {
    e.preventDefault();
    if (pending && pending.url) toHost({ type: 'shell.external', url: pending.url });
  });
  const form = h('form', { id: 'tokenForm' },
    h('h2', { id: 'tTitle', class: 'dlg-title' }),
    h('p', { id: 'tHelp', class: 'a-text' }),
    field,
    h('div', { class: 'l-row' }, where),
    h('div', { class: 'a-row end' },
      button('Отмена', 'btn', () => finish(null), { id: 'tCancel' }),
      h('button', { type: 'submit', class: 'btn primary', id: 'tSave' }, 'Сохранить')),
    h('p', { class: 'a-dim' }, 'Хранится в связке ключей системы; модели его не видят.'));
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    if (!field.checkValidity()) {
      field.reportValidity();
      return;
    }
    finish(tokenValue(field.value));
  });
  card.replaceChildren(form);
}

handleShell('shell.askToken', (m) => {
  if (pending) finish(null);
  pending = { id: m.id, url: typeof m.url === 'string' ? m.url : '' };
  byId('tTitle').textContent = typeof m.title === 'string' && m.title ? m.title : 'Токен';
  byId('tHelp').textContent = typeof m.help === 'string' ? m.help : '';
  byId('tWhere').hidden = !pending.url;
  byId('tValue').value = '';
  // Esc and the backdrop cancel the request; a prompt closed by an answer has none left.
  openVeil(VEIL, { focus: byId('tValue'), onClose: () => finish(null) });
});

build();
