// The row under every answer: rating, copy, branching off, and when it was said.
import { S } from './state.js';
import { flash, icon } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { relativeTime } from './relative-times.js';

function commentBox(row, rate) {
  const input = h('input', { class: 'rate-in', maxlength: 500, placeholder: 'Что не так? Например: не тот цвет, сломалась сборка' });
  const submit = (comment) => {
    rate('down', comment);
    const thanks = h('div', { class: 'rate-thanks' }, 'Спасибо — учтём в следующих ответах.');
    box.replaceWith(thanks);
    setTimeout(() => thanks.remove(), 2500);
  };
  const box = h('div', { class: 'rate-box' }, input,
    h('button', { type: 'button', class: 'lime', onclick: () => submit(input.value.trim()) }, 'Отправить'),
    h('button', { type: 'button', onclick: () => submit('') }, 'Без комментария'));
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      submit(input.value.trim());
    }
  });
  row.after(box);
  input.focus();
  return box;
}

// files: the turn's changed files shown under this answer ([path, {added, removed}] pairs).
export function actionsRow(text, ts, files) {
  const when = typeof ts === 'string' && ts ? ts : new Date().toISOString();
  const task = S.task;
  const rated = files.map(([path, c]) => ({ path, added: c.added, removed: c.removed }));
  const rate = (rating, comment) => send('rate', { rating, comment, text, task, files: rated, ts: when });
  const up = h('button', { type: 'button', class: 'up', title: 'Хороший ответ' }, icon('up'));
  const down = h('button', { type: 'button', class: 'down', title: 'Плохой ответ — расскажите, что не так' }, icon('down'));
  const copy = h('button', { type: 'button', title: 'Скопировать ответ' }, icon('copy'));
  const fork = h('button', { type: 'button', title: 'Продолжить отсюда в отдельной беседе' }, icon('fork'));
  const row = h('div', { class: 'actions' }, up, down, copy, fork, relativeTime(h('span', { class: 'when' }), when));
  let box = null;
  const mark = (on, off) => {
    on.classList.add('on');
    off.classList.remove('on');
    box?.remove();
    box = null;
  };
  up.addEventListener('click', () => {
    mark(up, down);
    rate('up', '');
  });
  down.addEventListener('click', () => {
    mark(down, up);
    box = commentBox(row, rate);
  });
  copy.addEventListener('click', () => {
    send('copy', { text });
    flash(copy);
  });
  fork.addEventListener('click', () => send('fork', { ts: when }));
  return row;
}
