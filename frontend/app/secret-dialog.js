// A key found in a message (`secretVeil`): the host held the message back, and the user saves the
// key to the project's Keys tab (the message then goes with the key's name in its place), sends
// the message without it, or cancels. The dialog stays until the host answers.
import { h } from '../common/markup.js';
import { keyName } from './dialog-rules.js';
import { button } from './elements.js';
import { toHost } from './host-link.js';
import { handleShell } from './shell-messages.js';
import { closeVeil, openVeil } from './veil.js';

const VEIL = 'secretVeil';
const NO_PROJECT = 'Откройте или создайте проект — ключи хранятся в нём. Пока можно отправить сообщение без ключа.';
const byId = (id) => document.getElementById(id);

let answered = false; // a choice is on its way: closing must not cancel it as well

function showError(text) {
  byId('secretErr').textContent = text;
  byId('secretErr').hidden = !text;
}

function build() {
  const card = byId(VEIL).querySelector('.card');
  byId(VEIL).setAttribute('aria-labelledby', 'secretTitle');
  card.replaceChildren(
    h('h2', { id: 'secretTitle', class: 'dlg-title' }, 'В сообщении ключ'),
    h('p', { class: 'a-text' }, 'Ключи и пароли не отправляют в чат: модель — сторонний сервис, а беседа хранится на компьютере. Сохраните ключ во вкладке «Ключи» проекта — агент подставит его в .env и код по имени, не видя значения.'),
    h('ul', { id: 'secretList', class: 'a-list' }),
    h('div', { id: 'secretErr', class: 'a-err', role: 'alert', hidden: true }),
    h('div', { class: 'a-row end' },
      button('Отмена', 'btn', () => closeVeil(VEIL, 'cancel'), { id: 'secretCancel' }),
      button('Отправить без ключа', 'btn', () => {
        answered = true;
        toHost({ type: 'secrets.strip' });
      }, { id: 'secretStrip' }),
      button('Сохранить в «Ключи» и отправить', 'btn primary', () => {
        byId('secretSave').disabled = true;
        answered = true;
        const names = [...byId('secretList').querySelectorAll('input')].map((f) => f.value.trim());
        toHost({ type: 'secrets.save', names });
      }, { id: 'secretSave' })));
}

function item(found) {
  const kind = String(found.kind || '');
  const field = h('input', {
    type: 'text', value: keyName(String(found.name || '')), spellcheck: 'false', autocomplete: 'off',
    'aria-label': `Имя переменной для ключа: ${kind}`,
  });
  field.addEventListener('input', () => {
    const at = field.selectionStart;
    field.value = keyName(field.value);
    field.setSelectionRange(at, at);
  });
  return h('li', { class: 'secret-item' },
    h('b', {}, kind), ' ', h('code', { class: 'a-dim' }, String(found.preview || '')), field);
}

handleShell('shell.secretsFound', (m) => {
  const items = Array.isArray(m.items) ? m.items : [];
  byId('secretList').replaceChildren(...items.map(item));
  answered = false;
  showError(m.project ? '' : NO_PROJECT);
  byId('secretSave').disabled = !m.project;
  openVeil(VEIL, {
    focus: byId(m.project ? 'secretSave' : 'secretStrip'),
    onClose: () => {
      if (!answered) toHost({ type: 'secrets.cancel' });
    },
  });
});

handleShell('shell.secretsError', (m) => {
  answered = false;
  showError(typeof m.text === 'string' && m.text ? m.text : 'Не получилось сохранить');
  byId('secretSave').disabled = false;
});

handleShell('shell.secretsDone', () => {
  answered = true;
  closeVeil(VEIL);
});

build();
