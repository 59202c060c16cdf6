// Project deletion (`delVeil`): the host lists what will go and where, and the user types the
// project's name to confirm. While the deletion runs the dialog cannot be closed.
import { h } from '../common/markup.js';
import { defineAction } from './actions.js';
import { canDelete, deleteItems, keepLine } from './dialog-rules.js';
import { button } from './elements.js';
import { toHost } from './host-link.js';
import { handleShell } from './shell-messages.js';
import { tilde } from './text.js';
import { closeVeil, openVeil, openVeilId } from './veil.js';

const VEIL = 'delVeil';
const byId = (id) => document.getElementById(id);

let path = '';
let plan = null;

const shown = (m) => openVeilId() === VEIL && m.path === path;

function showError(text) {
  byId('delErr').textContent = text || '';
  byId('delErr').hidden = !text;
}

function check() {
  byId('delGo').disabled = !canDelete(plan, byId('delName').value) || byId('delName').disabled;
}

function build() {
  const card = byId(VEIL).querySelector('.card');
  byId(VEIL).setAttribute('aria-labelledby', 'delTitle');
  const hint = h('b', { id: 'delNameHint', class: 'del-hint' });
  const field = h('input', { type: 'text', id: 'delName', spellcheck: 'false', autocomplete: 'off', 'aria-label': 'Имя проекта' });
  field.addEventListener('input', check);
  field.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !byId('delGo').disabled) {
      e.preventDefault();
      remove();
    }
  });
  card.replaceChildren(
    h('h2', { id: 'delTitle', class: 'dlg-title' }, 'Удалить проект'),
    h('div', { id: 'delPath', class: 'a-dim del-path' }),
    h('div', { id: 'delErr', class: 'a-err', role: 'alert', hidden: true }),
    h('p', { class: 'a-text' }, 'Вместе с проектом удалится:'),
    h('ul', { id: 'delList', class: 'a-list' }),
    h('p', { id: 'delKeep', class: 'a-dim', hidden: true }),
    h('label', { class: 'a-text', for: 'delName' }, 'Чтобы подтвердить, введите имя проекта ', hint),
    field,
    h('div', { id: 'delProgress', class: 'a-dim', role: 'status' }),
    h('div', { class: 'a-row end' },
      button('Отмена', 'btn', () => closeVeil(VEIL), { id: 'delCancel' }),
      button('Удалить навсегда', 'btn danger solid', remove, { id: 'delGo', disabled: true })));
}

function remove() {
  byId('delGo').disabled = true;
  byId('delCancel').disabled = true;
  byId('delName').disabled = true;
  showError('');
  toHost({ type: 'project.delete', path, confirm: byId('delName').value.trim() });
}

// The side bar's "Удалить проект…" names the project by its folder.
function open(projectPath, name = '') {
  path = String(projectPath || '');
  plan = null;
  showError('');
  byId('delProgress').textContent = 'Смотрю, что удалится…';
  byId('delList').replaceChildren();
  byId('delKeep').hidden = true;
  byId('delPath').textContent = tilde(path);
  byId('delNameHint').textContent = name || path.slice(path.lastIndexOf('/') + 1);
  byId('delName').value = '';
  byId('delName').disabled = false;
  byId('delGo').disabled = true;
  byId('delCancel').disabled = false;
  openVeil(VEIL, { focus: byId('delName'), canClose: () => !byId('delCancel').disabled });
  toHost({ type: 'project.deletePlan', path });
}

handleShell('shell.deletePlan', (m) => {
  if (!shown(m)) return;
  plan = m;
  byId('delNameHint').textContent = String(m.name || '');
  byId('delList').replaceChildren(...deleteItems(m).map((item) => h('li', { class: 'del-item' },
    h('span', {}, item.text), ' ',
    h('span', { class: `del-tag ${item.trash ? 'trash' : 'gone'}` }, item.trash ? 'в Корзину' : 'безвозвратно'))));
  const keep = keepLine(m.own);
  byId('delKeep').textContent = keep;
  byId('delKeep').hidden = !keep;
  byId('delProgress').textContent = '';
  showError(typeof m.blocked === 'string' ? m.blocked : '');
  check();
});

handleShell('shell.deleteProgress', (m) => {
  if (shown(m)) byId('delProgress').textContent = String(m.text || '');
});

handleShell('shell.deleteResult', (m) => {
  if (!shown(m)) return;
  byId('delCancel').disabled = false;
  byId('delName').disabled = false;
  byId('delProgress').textContent = '';
  if (m.ok) {
    closeVeil(VEIL);
    return;
  }
  showError(typeof m.text === 'string' && m.text ? m.text : 'Не получилось');
  check();
});

defineAction('delete_project', open);
build();
