// The version history panel (vcsVeil): the project's saved versions, each expandable to its files
// and a file to its diff; restoring an older version, saving one now, and where the history is
// kept. The host does all the version work; the panel draws and asks.
import { h } from '../common/markup.js';
import { drawDiff } from './diff-view.js';
import { toHost } from './host-link.js';
import { emit } from './hub.js';
import { confirmText } from './page-dialogs.js';
import { handleShell } from './shell-messages.js';
import { closeVeil, openVeil } from './veil.js';
import * as rules from './vcs-rules.js';

const STORAGES = [
  ['zezodo', 'Сервер Zezodo', 'Закрытое хранилище платформы — входить никуда не нужно. С тарифа «Старт».'],
  ['own', 'Свой GitHub или GitLab', 'Репозиторий ваш: студия отправляет туда каждую версию, чужую историю не перезаписывает.'],
  ['local', 'Только на этом компьютере', 'Никуда не отправляется. Пропадёт компьютер — пропадёт и история.'],
];
const TOKEN_HELP = 'Токен хранится в связке ключей — не в проекте, не в истории и не в чате. GitHub: Settings → '
  + 'Developer settings → Fine-grained tokens, доступ к этому репозиторию, Contents — Read and write. GitLab: '
  + 'Preferences → Access tokens, право write_repository.';

const state = { last: null, signature: null, expanded: '', pending: false, restoring: false, noteTimer: 0 };
const els = {};

function build() {
  const card = document.querySelector('#vcsVeil .card');
  card.classList.add('wide', 'vcs-card');
  els.project = h('div', { id: 'vcsProject', class: 'vcs-project' });
  const head = h('div', { class: 'vcs-head' },
    h('div', {}, h('div', { class: 'vcs-title', text: 'Контроль версий' }), els.project),
    h('button', { type: 'button', class: 'ib vcs-x', title: 'Закрыть (Esc)', 'aria-label': 'Закрыть', text: '×',
      onclick: () => closeVeil('vcsVeil') }));
  els.err = h('div', { id: 'vcsErr', class: 'vcs-err' });
  els.err.hidden = true;
  els.msg = h('input', { id: 'vcsMsg', type: 'text', placeholder: 'Что изменилось — необязательно',
    'aria-label': 'Подпись версии', spellcheck: 'false', autocomplete: 'off' });
  els.save = h('button', { id: 'vcsSave', type: 'button', class: 'btn primary', text: 'Сохранить сейчас' });
  const saveRow = h('div', { class: 'vcs-save' }, els.msg, els.save);

  els.dot = h('span', { id: 'vcsDot', class: 'vcs-dot' });
  els.whereText = h('span', { id: 'vcsWhereText', class: 'vcs-where-t' });
  els.retry = h('button', { id: 'vcsRetry', type: 'button', class: 'link', text: 'Отправить снова' });
  els.retry.hidden = true;
  els.storeBtn = h('button', { id: 'vcsStoreBtn', type: 'button', class: 'link', text: 'Где хранить' });
  els.where = h('div', { id: 'vcsWhere', class: 'vcs-where' }, els.dot, els.whereText, els.retry, els.storeBtn);
  els.where.hidden = true;

  els.url = h('input', { id: 'vcsUrl', type: 'text', placeholder: 'https://github.com/you/site.git',
    'aria-label': 'Адрес репозитория', spellcheck: 'false', autocomplete: 'off' });
  els.token = h('input', { id: 'vcsToken', type: 'password', placeholder: 'Токен доступа',
    'aria-label': 'Токен доступа', spellcheck: 'false', autocomplete: 'off' });
  els.own = h('div', { id: 'vcsOwn', class: 'vcs-own' }, els.url, els.token,
    h('div', { class: 'vcs-help', text: TOKEN_HELP }));
  els.own.hidden = true;
  const choices = h('div', { class: 'vcs-choices', role: 'radiogroup' });
  for (const [value, title, text] of STORAGES) {
    const input = h('input', { type: 'radio', name: 'vcsStorage', value });
    input.addEventListener('change', () => chooseStorage(value));
    choices.appendChild(h('label', { class: 'vcs-choice' }, input,
      h('span', {}, h('b', { text: title }), h('span', { class: 'vcs-help', text }))));
    if (value === 'own') choices.appendChild(els.own);
  }
  els.storeSave = h('button', { id: 'vcsStoreSave', type: 'submit', class: 'btn primary', text: 'Сохранить' });
  els.store = h('form', { id: 'vcsStore', class: 'vcs-store' },
    h('div', { class: 'vcs-store-t', text: 'Где хранить историю проекта' }), choices,
    h('div', { class: 'vcs-row' },
      h('button', { type: 'button', class: 'btn', text: 'Отмена', onclick: cancelStore }), els.storeSave));
  els.store.hidden = true;
  els.note = h('div', { id: 'vcsNote', class: 'vcs-note', text: rules.NOTE_TEXT });
  els.list = h('div', { id: 'vcsList', class: 'vcs-list' });
  card.replaceChildren(head, els.err, saveRow, els.where, els.store, els.note, els.list);

  els.save.addEventListener('click', save);
  els.msg.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) save();
  });
  els.retry.addEventListener('click', () => {
    els.retry.hidden = true;
    toHost({ type: 'vcs.sync' });
  });
  els.storeBtn.addEventListener('click', () => (els.store.hidden ? openStore() : closeStore()));
  els.store.addEventListener('submit', (e) => {
    e.preventDefault();
    submitStore();
  });
}

function showError(text) {
  els.err.textContent = text;
  els.err.hidden = !text;
}

function save() {
  if (els.save.disabled) return;
  toHost({ type: 'vcs.save', message: els.msg.value.trim() });
  els.msg.value = '';
}

export function openVcs() {
  showError('');
  els.list.replaceChildren();
  state.signature = null;
  closeStore();
  openVeil('vcsVeil', { focus: els.msg });
  toHost({ type: 'vcs.open' });
}

// ---- where the history is kept

function drawWhere(m) {
  const line = rules.storageLine(m);
  els.where.hidden = !line;
  if (!line) return;
  els.whereText.textContent = line.text;
  els.whereText.title = line.text;
  els.dot.className = `vcs-dot ${line.dot}`;
  els.retry.hidden = !line.retry;
}

const checked = () => {
  const input = els.store.querySelector('input[name="vcsStorage"]:checked');
  return input ? input.value : '';
};

function chooseStorage(value) {
  els.own.hidden = value !== 'own';
  if (value === 'own') els.url.focus();
}

function openStore() {
  const m = state.last || {};
  const current = m.storage || 'zezodo';
  for (const input of els.store.querySelectorAll('input[name="vcsStorage"]')) input.checked = input.value === current;
  els.url.value = current === 'own' && typeof m.remoteUrl === 'string' ? m.remoteUrl : '';
  els.token.value = '';
  els.token.placeholder = m.tokenSaved ? 'Токен сохранён — можно не вводить' : 'Токен доступа';
  els.own.hidden = current !== 'own';
  els.store.hidden = false;
}

function closeStore() {
  els.store.hidden = true;
  els.token.value = '';
}

function cancelStore() {
  showError('');
  closeStore();
}

async function submitStore() {
  const choice = checked();
  if (!choice || state.pending) return;
  if (rules.asksBeforeStorageChange(state.last, choice) && !(await confirmText(rules.LEAVE_SERVER_TEXT))) return;
  showError('');
  state.pending = true;
  els.storeSave.disabled = true;
  toHost({ type: 'vcs.storage', storage: choice, url: els.url.value.trim(), token: els.token.value.trim() });
}

// ---- the list

function versionRow(v, latest) {
  const entry = h('div', { class: 'vcs-v', 'data-sha': String(v.sha) });
  const badge = rules.authorBadge(v.author);
  const counts = h('span', { class: 'vcs-counts' });
  for (const part of rules.changeCounts(v)) counts.appendChild(h('span', { class: `c-${part.tint}`, text: part.text }));
  const caption = typeof v.message === 'string' ? v.message : '';
  const row = h('button', { type: 'button', class: 'vcs-row-v', 'aria-expanded': 'false' },
    h('span', { class: 'vcs-time', text: rules.timeText(v.at) }),
    h('span', { class: 'vcs-cap', title: caption, text: caption }),
    h('span', { class: `vcs-badge b-${badge.tint}`, text: badge.text }), counts);
  const detail = h('div', { class: 'vcs-detail' });
  detail.hidden = true;
  entry.append(row, detail);
  entry.version = v;
  entry.latest = latest;
  row.addEventListener('click', () => toggle(entry));
  return entry;
}

function toggle(entry) {
  const opening = entry.querySelector('.vcs-detail').hidden;
  for (const other of els.list.querySelectorAll('.vcs-v')) {
    other.querySelector('.vcs-detail').hidden = true;
    other.querySelector('.vcs-row-v').setAttribute('aria-expanded', 'false');
    other.classList.remove('open');
  }
  state.expanded = '';
  if (!opening) return;
  const detail = entry.querySelector('.vcs-detail');
  detail.hidden = false;
  detail.textContent = '…';
  entry.classList.add('open');
  entry.querySelector('.vcs-row-v').setAttribute('aria-expanded', 'true');
  state.expanded = entry.version.sha;
  toHost({ type: 'vcs.files', sha: entry.version.sha });
}

function entryOf(sha) {
  return [...els.list.querySelectorAll('.vcs-v')].find((e) => e.version.sha === sha) || null;
}

function drawList(m) {
  const versions = Array.isArray(m.versions) ? m.versions.filter((v) => v && typeof v === 'object') : [];
  state.expanded = '';
  if (!m.reason && !versions.length) {
    els.list.replaceChildren(h('div', { class: 'vcs-empty', text: rules.EMPTY_TEXT }));
    return;
  }
  els.list.replaceChildren(...versions.map((v, i) => versionRow(v, i === 0)));
}

function onVcs(m) {
  const restored = state.restoring && state.last && Array.isArray(m.versions) && m.versions.length
    && (!Array.isArray(state.last.versions) || !state.last.versions.length
      || state.last.versions[0].sha !== m.versions[0].sha);
  state.last = m;
  els.project.textContent = typeof m.project === 'string' ? m.project : '';
  if (!(state.pending && !m.reason)) showError(m.reason || '');
  els.save.disabled = Boolean(m.reason);
  drawWhere(m);
  if (state.pending && m.note) {
    state.pending = false;
    els.storeSave.disabled = false;
    showError('');
    closeStore();
  }
  if (m.note) {
    els.note.textContent = m.note;
    clearTimeout(state.noteTimer);
    state.noteTimer = setTimeout(() => {
      els.note.textContent = rules.NOTE_TEXT;
    }, rules.NOTE_MS);
  }
  const signature = rules.listSignature(m);
  if (signature !== state.signature || !els.list.firstChild) {
    state.signature = signature;
    drawList(m);
  }
  if (restored) {
    state.restoring = false;
    emit('project-restored');  // open editor tabs take the restored files
  }
}

function onFiles(m) {
  const entry = entryOf(m.sha);
  if (!entry) return;
  const detail = entry.querySelector('.vcs-detail');
  const chips = h('div', { class: 'vcs-files' });
  const box = h('div', { class: 'vcs-diff' });
  box.hidden = true;
  const files = Array.isArray(m.files) ? m.files.filter((f) => f && typeof f.path === 'string') : [];
  for (const file of files) {
    const mark = rules.fileMark(file.status);
    // The full-width signs are not in every monospaced font.
    const chip = h('button', { type: 'button', class: 'vcs-file', title: mark.title },
      mark.sign ? h('span', { class: 'vcs-sign', text: mark.sign }) : null, file.path);
    chip.addEventListener('click', () => {
      for (const other of chips.children) other.classList.remove('on');
      chip.classList.add('on');
      box.dataset.path = file.path;
      toHost({ type: 'vcs.diff', sha: m.sha, file: file.path });
    });
    chips.appendChild(chip);
  }
  detail.replaceChildren(chips, box);
  if (!entry.latest) {
    const back = h('button', { type: 'button', class: 'btn vcs-restore', text: 'Вернуть эту версию' });
    back.addEventListener('click', async () => {
      if (!(await confirmText(rules.restoreQuestion(entry.version)))) return;
      back.disabled = true;
      state.restoring = true;
      toHost({ type: 'vcs.restore', sha: entry.version.sha });
    });
    detail.appendChild(back);
  }
  if (chips.firstChild) chips.firstChild.click();
}

function onDiff(m) {
  const entry = entryOf(m.sha);
  if (!entry) return;
  const box = entry.querySelector('.vcs-diff');
  if (!box) return;
  drawDiff(box, typeof m.text === 'string' ? m.text : '', box.dataset.path || '');
  box.hidden = false;
}

function onError(m) {
  const text = typeof m.text === 'string' && m.text ? m.text : 'Не получилось';
  showError(text);
  state.restoring = false;
  for (const button of els.list.querySelectorAll('.vcs-restore')) button.disabled = false;
  if (state.pending) {
    state.pending = false;
    els.storeSave.disabled = false;
  }
}

build();
document.getElementById('vcsBtn').addEventListener('click', openVcs);
handleShell('shell.vcs', onVcs);
handleShell('shell.vcsFiles', onFiles);
handleShell('shell.vcsDiff', onDiff);
handleShell('shell.vcs.error', onError);
