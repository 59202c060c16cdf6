// The review of a task's changes: "Просмотр" on the chat's changed-files card (or one of its
// file rows) asks the host, which answers `shell.review` with the files of the version the task
// saved and their diffs against the version before. Shown over the page: the files on the left,
// the chosen file's diff on the right, additions and deletions marked. Every text is inserted
// as text.
import { h } from '../common/markup.js';
import { reviewModel } from './review-rules.js';
import { handleShell } from './shell-messages.js';
import { closeVeil, openVeil } from './veil.js';

const VEIL = 'reviewVeil';

function counts(file) {
  const box = h('span', { class: 'rv-counts' });
  box.append(h('span', { class: 'add', text: `+${file.added}` }), ' ', h('span', { class: 'del', text: `−${file.removed}` }));
  return box;
}

function diffView(file) {
  const box = h('div', { class: 'rv-diff' });
  box.setAttribute('role', 'region');
  box.setAttribute('aria-label', `Изменения в ${file.path}`);
  if (!file.rows) {
    box.append(h('div', { class: 'rv-note', text: 'Изменения этого файла не показываются — их слишком много в одной задаче.' }));
    return box;
  }
  if (!file.rows.length) {
    box.append(h('div', { class: 'rv-note', text: 'Построчных изменений нет (двоичный файл или только права доступа).' }));
    return box;
  }
  for (const row of file.rows) {
    const line = h('div', { class: `rv-line ${row.kind}` });
    const mark = row.kind === 'add' ? '+' : row.kind === 'del' ? '−' : ' ';
    line.append(h('span', { class: 'rv-no', text: row.old }), h('span', { class: 'rv-no', text: row.new }), h('span', { class: 'rv-mark', text: mark }), h('span', { class: 'rv-text', text: row.text }));
    box.append(line);
  }
  return box;
}

const closeReview = () => closeVeil(VEIL);

function showReview(m) {
  const model = reviewModel(m);
  document.getElementById(VEIL)?.remove();
  const veil = h('div', { class: 'veil rv-veil' });
  veil.id = VEIL;
  veil.setAttribute('role', 'dialog');
  veil.setAttribute('aria-modal', 'true');
  veil.setAttribute('aria-label', model.title);
  const card = h('div', { class: 'card rv-card' });
  const head = h('div', { class: 'rv-head' });
  const titles = h('div', { class: 'rv-titles' });
  titles.append(h('div', { class: 'rv-title', text: model.title }));
  if (model.task) titles.append(h('div', { class: 'rv-task', text: model.task }));
  const close = h('button', { class: 'btn rv-close', text: 'Закрыть' });
  close.type = 'button';
  close.title = 'Закрыть (Esc)';
  close.addEventListener('click', closeReview);
  head.append(titles, close);
  card.append(head);

  if (model.error) {
    card.append(h('div', { class: 'rv-error', text: model.error }));
  } else {
    const body = h('div', { class: 'rv-body' });
    const list = h('div', { class: 'rv-files' });
    const pane = h('div', { class: 'rv-pane' });
    const buttons = model.files.map((file, index) => {
      const b = h('button', { class: 'rv-file' });
      b.type = 'button';
      b.dataset.path = file.path;
      b.title = file.path;
      b.append(h('span', { class: 'rv-name', text: file.path }), h('span', { class: 'rv-state', text: file.state }), counts(file));
      b.addEventListener('click', () => choose(index));
      return b;
    });
    function choose(index) {
      buttons.forEach((b, i) => b.classList.toggle('on', i === index));
      pane.replaceChildren(diffView(model.files[index]));
    }
    list.append(...buttons);
    body.append(list, pane);
    card.append(body);
    if (buttons.length) choose(model.chosen);
  }
  veil.append(card);
  document.body.append(veil);
  // The dialog is made for each review and goes away with it.
  openVeil(VEIL, { focus: close, onClose: () => veil.remove() });
}

handleShell('shell.review', showReview);
