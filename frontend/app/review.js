// The review of a task's changes: "Просмотр" on the chat's changed-files card (or one of its
// file rows) asks the host, which answers `shell.review` with the files of the version the task
// saved and their diffs against the version before. Shown over the page: the files on the left,
// the chosen file's diff on the right, additions and deletions marked. Every text is inserted
// as text.
import { reviewModel } from './review-rules.js';
import { handleShell } from './shell-messages.js';
import { closeVeil, openVeil } from './veil.js';

const VEIL = 'reviewVeil';

function el(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = String(text);
  return node;
}

function counts(file) {
  const box = el('span', 'rv-counts');
  box.append(el('span', 'add', `+${file.added}`), ' ', el('span', 'del', `−${file.removed}`));
  return box;
}

function diffView(file) {
  const box = el('div', 'rv-diff');
  box.setAttribute('role', 'region');
  box.setAttribute('aria-label', `Изменения в ${file.path}`);
  if (!file.rows) {
    box.append(el('div', 'rv-note', 'Изменения этого файла не показываются — их слишком много в одной задаче.'));
    return box;
  }
  if (!file.rows.length) {
    box.append(el('div', 'rv-note', 'Построчных изменений нет (двоичный файл или только права доступа).'));
    return box;
  }
  for (const row of file.rows) {
    const line = el('div', `rv-line ${row.kind}`);
    const mark = row.kind === 'add' ? '+' : row.kind === 'del' ? '−' : ' ';
    line.append(el('span', 'rv-no', row.old), el('span', 'rv-no', row.new), el('span', 'rv-mark', mark), el('span', 'rv-text', row.text));
    box.append(line);
  }
  return box;
}

const closeReview = () => closeVeil(VEIL);

function showReview(m) {
  const model = reviewModel(m);
  document.getElementById(VEIL)?.remove();
  const veil = el('div', 'veil rv-veil');
  veil.id = VEIL;
  veil.setAttribute('role', 'dialog');
  veil.setAttribute('aria-modal', 'true');
  veil.setAttribute('aria-label', model.title);
  const card = el('div', 'card rv-card');
  const head = el('div', 'rv-head');
  const titles = el('div', 'rv-titles');
  titles.append(el('div', 'rv-title', model.title));
  if (model.task) titles.append(el('div', 'rv-task', model.task));
  const close = el('button', 'btn rv-close', 'Закрыть');
  close.type = 'button';
  close.title = 'Закрыть (Esc)';
  close.addEventListener('click', closeReview);
  head.append(titles, close);
  card.append(head);

  if (model.error) {
    card.append(el('div', 'rv-error', model.error));
  } else {
    const body = el('div', 'rv-body');
    const list = el('div', 'rv-files');
    const pane = el('div', 'rv-pane');
    const buttons = model.files.map((file, index) => {
      const b = el('button', 'rv-file');
      b.type = 'button';
      b.dataset.path = file.path;
      b.title = file.path;
      b.append(el('span', 'rv-name', file.path), el('span', 'rv-state', file.state), counts(file));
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
