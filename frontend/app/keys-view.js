// The Keys view (v-env): the project's keys and environment variables with masked values, adding,
// changing, deleting, revealing one for 20 s, copying, restoring from the keychain, the
// .gitignore warnings and the project's memory files. Values travel only on request, one key at
// a time, and are never kept once the view is left. The host reads and writes every file.
import { h } from '../common/markup.js';
import { copyText } from './clipboard.js';
import { button } from './elements.js';
import { toHost } from './host-link.js';
import { emit, on } from './hub.js';
import { ICONS, icon } from './icons.js';
import * as rules from './keys-rules.js';
import { openView } from './layout.js';
import { confirmText } from './page-dialogs.js';
import { handleShell } from './shell-messages.js';

Object.assign(ICONS, {
  eyeOff: 'M2.5 10S5 5 10 5s7.5 5 7.5 5-2.5 5-7.5 5-7.5-5-7.5-5zM10 7.8a2.2 2.2 0 1 0 0 4.4 2.2 2.2 0 0 0 0-4.4zM4 16 16 4',
});

// `said` counts the messages shown, so that a slow copy does not cover what came after it.
const state = { last: null, watching: false, copying: '', said: 0, revealed: new Map() }; // name → { value, timer }
const els = {};

function message(text) {
  state.said += 1;
  els.msg.textContent = text;
  els.msg.hidden = !text;
}

function forget(name) {
  const shown = state.revealed.get(name);
  if (shown) clearTimeout(shown.timer);
  state.revealed.delete(name);
}

export function watchEnvTab(on) {
  if (on === state.watching) return;
  state.watching = on;
  if (!on) {
    for (const name of [...state.revealed.keys()]) forget(name);
    drawRows();
  }
  toHost({ type: 'shell.envWatch', on });
}

// ---- the form

function openForm(name) {
  message('');
  els.form.hidden = false;
  els.name.value = name || '';
  els.name.readOnly = Boolean(name);
  els.value.value = '';
  els.value.placeholder = name ? `новое значение для ${name}` : 'значение ключа';
  (name ? els.value : els.name).focus();
}

function closeForm() {
  els.form.hidden = true;
  els.value.value = '';
}

function submitForm() {
  message('');
  toHost(rules.setMessage(els.name.value, els.value.value, els.file.value));
  closeForm();
}

// ---- rows

function eyeButton(row) {
  const shown = state.revealed.has(row.name);
  const b = h('button', { type: 'button', class: 'btn env-eye', title: shown ? 'Скрыть значение' : 'Показать значение',
    'aria-label': shown ? 'Скрыть значение' : 'Показать значение' }, icon(shown ? 'eyeOff' : 'preview'));
  b.addEventListener('click', () => {
    if (state.revealed.has(row.name)) {
      forget(row.name);
      drawRows();
      return;
    }
    state.copying = '';
    toHost({ type: 'shell.envReveal', name: row.name });
  });
  return b;
}

function actionButton(action, row) {
  switch (action) {
    case 'restore':
      return button('Вернуть в .env', 'btn', () => {
        message('');
        toHost({ type: 'shell.envRestore', name: row.name });
      });
    case 'eye':
      return eyeButton(row);
    case 'copy':
      return button('Копировать значение', 'btn', () => {
        state.copying = row.name;
        toHost({ type: 'shell.envReveal', name: row.name });
      });
    case 'edit':
      return button('Изменить', 'btn', () => openForm(row.name));
    default:
      return button('Удалить', 'btn', async () => {
        if (!(await confirmText(rules.deleteQuestion(row.name)))) return;
        message('');
        toHost({ type: 'shell.envDelete', name: row.name });
      }, { class: 'btn danger' });
  }
}

function keyRow(row) {
  const shown = state.revealed.get(row.name);
  const value = rules.valueColumn(row, shown ? shown.value : undefined);
  const acts = h('div', { class: 'env-acts' });
  for (const action of rules.rowActions(row)) acts.appendChild(actionButton(action, row));
  const chips = h('div', { class: 'env-chips' });
  for (const chip of rules.rowChips(row)) chips.appendChild(h('span', { class: `env-chip ${chip.look}`, text: chip.text }));
  return h('div', { class: 'env-row', 'data-name': row.name },
    h('span', { class: 'env-name', text: row.name }),
    h('span', { class: value.shown ? 'env-val shown' : 'env-val', text: value.text }),
    acts, chips);
}

function drawRows() {
  const m = state.last;
  if (!m) return;
  const rows = Array.isArray(m.rows) ? m.rows.filter((r) => r && typeof r.name === 'string') : [];
  if (!m.dir) {
    els.rows.replaceChildren(h('div', { class: 'env-empty', text: rules.NO_PROJECT_TEXT }));
  } else if (!rows.length) {
    els.rows.replaceChildren(h('div', { class: 'env-empty' },
      rules.NO_KEYS_LINES[0], h('br'), rules.NO_KEYS_LINES[1]));
  } else {
    els.rows.replaceChildren(...rows.map(keyRow));
  }
}

function drawMemory(m) {
  const files = Array.isArray(m.memory) ? m.memory.filter((f) => f && typeof f.path === 'string') : [];
  if (!m.dir || !files.length) {
    els.mem.replaceChildren();
    return;
  }
  const list = h('div', { class: 'env-mem-list' });
  for (const file of files) {
    list.appendChild(button(file.path.replace(/^\.zezodo\//, ''), 'btn', () => {
      openView('code');
      emit('open-file', file.path);
    }));
  }
  els.mem.replaceChildren(h('b', { text: 'Память проекта' }),
    h('div', { class: 'env-fine', text: 'Решения, правила и дизайн, которые агент записал и учитывает в каждой задаче. Можно открыть и поправить.' }),
    list);
}

function onEnv(m) {
  state.last = m;
  message('');
  els.dir.textContent = m.name ? ` · ${m.name}` : '';
  els.add.disabled = !m.dir;
  const warnings = Array.isArray(m.warnings) ? m.warnings.filter((w) => w && typeof w.text === 'string') : [];
  els.warn.replaceChildren(...warnings.map((w) => h('div', { class: 'env-warn' },
    h('span', { text: w.text }),
    w.action === 'ignore' ? button('Закрыть в .gitignore', 'btn', () => toHost({ type: 'shell.envIgnore' })) : null)));
  drawRows();
  drawMemory(m);
}

async function onValue(m) {
  const name = typeof m.name === 'string' ? m.name : '';
  if (m.value === null || typeof m.value !== 'string') {
    message(rules.missingValueText(name));
    state.copying = '';
    return;
  }
  if (state.copying && state.copying === name) {
    state.copying = '';
    const said = state.said;
    const copied = await copyText(m.value);
    if (state.said === said) message(copied ? '' : rules.COPY_FAILED);
    return;
  }
  if (!state.watching) return;  // the view was left while the value was on its way
  forget(name);
  state.revealed.set(name, {
    value: m.value,
    timer: setTimeout(() => {
      state.revealed.delete(name);
      drawRows();
    }, rules.REVEAL_MS),
  });
  drawRows();
}

function build() {
  const view = document.getElementById('v-env');
  els.dir = h('span', { id: 'envDir', class: 'env-dir' });
  els.add = h('button', { type: 'button', class: 'btn', text: 'Добавить ключ' });
  els.add.disabled = true;
  els.name = h('input', { id: 'envName', type: 'text', placeholder: 'ИМЯ_ПЕРЕМЕННОЙ', 'aria-label': 'Имя переменной',
    autocomplete: 'off', spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off' });
  els.value = h('input', { id: 'envValue', type: 'password', placeholder: 'значение ключа', 'aria-label': 'Значение',
    autocomplete: 'new-password', spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off' });
  els.file = h('select', { id: 'envFile', 'aria-label': 'В какой файл' },
    h('option', { value: '.env', text: 'в .env' }), h('option', { value: '.env.local', text: 'в .env.local' }));
  els.form = h('form', { id: 'envForm', class: 'env-form' }, els.name, els.value, els.file,
    h('button', { type: 'submit', class: 'btn primary', text: 'Сохранить' }),
    h('button', { type: 'button', class: 'btn', text: 'Отмена', onclick: closeForm }));
  els.form.hidden = true;
  els.msg = h('div', { id: 'envMsg', class: 'env-msg' });
  els.msg.hidden = true;
  els.warn = h('div', { id: 'envWarn', class: 'env-warns' });
  els.rows = h('div', { id: 'envRows', class: 'env-rows' });
  els.mem = h('div', { id: 'envMem', class: 'env-mem' });
  view.replaceChildren(h('div', { class: 'env' },
    h('div', { class: 'env-head' }, h('b', {}, 'Ключи и переменные', els.dir), els.add),
    els.form, els.msg, els.warn, els.rows, els.mem,
    h('div', { class: 'env-fine', text: 'Значения лежат в файлах .env проекта и копией в связке ключей системы. '
      + 'В чат и модели они не попадают: агент видит только имена.' })));
  els.add.addEventListener('click', () => (els.form.hidden ? openForm('') : closeForm()));
  els.form.addEventListener('submit', (e) => {
    e.preventDefault();
    submitForm();
  });
  state.last = { dir: '', rows: [] };
  drawRows();
}

build();
handleShell('shell.env', onEnv);
handleShell('shell.envValue', onValue);
handleShell('shell.envError', (m) => message(typeof m.text === 'string' ? m.text : ''));
on('view-shown', (view) => watchEnvTab(view === 'env'));
on('pane-closed', () => watchEnvTab(false));
