// The rating widget (`rate`): a round button in the lower right corner with a small form of
// stars, a kind and a text. The result goes to the maker's team through the host; the form can
// also become a forum topic.
import { h } from '../common/markup.js';
import {
  RATE_KINDS, STARS, canSendRating, nextScore, ratingForumPath, ratingReport, ratingThanks,
} from './dialog-rules.js';
import { button } from './elements.js';
import { toHost } from './host-link.js';
import { emit, on } from './hub.js';
import { handleShell } from './shell-messages.js';

const ANSWER_MS = 20000;
const SIGN_IN_NOTE = 'Войдите в учётную запись — тогда отзыв дойдёт до команды и мы сможем ответить.';
const PLAIN_NOTE = 'Прочитает команда. К сообщению добавим версию программы и систему.';
const NO_ANSWER = 'Ответа нет — проверьте связь и отправьте ещё раз';

const root = document.getElementById('rate');
const state = { score: 0, kind: 'rating', signedIn: false, busy: false, error: '', info: null };
let timer = 0;
let closeTimer = 0;

const toggle = button('', 'rate-btn', () => (pop.hidden ? open() : close()), {
  title: 'Оценить Zezodo или предложить идею', 'aria-expanded': 'false',
});
toggle.append(h('span', { class: 'rate-star', 'aria-hidden': 'true' }, '★'), ' Оценить');
const stars = STARS.map(([tip, name], i) => button('★', 'rate-s', () => {
  state.score = nextScore(state.score, i + 1);
  draw();
}, { title: tip, 'aria-label': name, role: 'radio' }));
const kinds = Object.entries(RATE_KINDS).map(([id, k]) => button(k.label, 'rate-k', () => {
  state.kind = id;
  draw();
}, { 'data-kind': id }));
const text = h('textarea', { rows: 3, maxLength: 4000, class: 'a-area', id: 'rateText', 'aria-label': 'Текст отзыва' });
const note = h('div', { id: 'rateNote', class: 'a-dim' });
const send = button('Отправить', 'btn primary', submit, { id: 'rateSend', disabled: true });
const forum = h('a', { href: '#', class: 'l-link' }, 'Обсудить на форуме');
const form = h('div', { class: 'rate-form' },
  h('div', { class: 'rate-stars', role: 'radiogroup', 'aria-label': 'Оценка' }, ...stars),
  h('div', { class: 'rate-kinds' }, ...kinds), text, note,
  h('div', { class: 'a-row' }, send, forum));
const done = h('div', { id: 'rateDone', class: 'a-text', hidden: true });
const pop = h('div', { class: 'rate-pop', role: 'dialog', 'aria-labelledby': 'rateTitle', hidden: true },
  h('div', { class: 'dlg-head' }, h('h2', { id: 'rateTitle', class: 'dlg-title' }, 'Как вам Zorevo RI?'),
    button('×', 'toast-x', () => close(), { title: 'Закрыть (Esc)', 'aria-label': 'Закрыть' })),
  form, done);

function draw() {
  stars.forEach((s, i) => {
    s.classList.toggle('lit', i < state.score);
    s.setAttribute('aria-checked', String(i + 1 === state.score));
  });
  for (const k of kinds) k.classList.toggle('on', k.dataset.kind === state.kind);
  text.placeholder = RATE_KINDS[state.kind].placeholder;
  send.disabled = !canSendRating({ ...state, text: text.value });
  note.classList.toggle('bad', Boolean(state.error) && state.signedIn);
  if (!state.signedIn) note.textContent = SIGN_IN_NOTE;
  else note.textContent = state.error || PLAIN_NOTE;
}

function open() {
  clearTimeout(closeTimer);
  pop.hidden = false;
  toggle.setAttribute('aria-expanded', 'true');
  form.hidden = false;
  done.hidden = true;
  if (!state.info) emit('support-info-wanted');
  draw();
  (state.score ? text : stars[0]).focus({ preventScroll: true });
}

function close() {
  clearTimeout(closeTimer);
  pop.hidden = true;
  toggle.setAttribute('aria-expanded', 'false');
}

function settle() {
  clearTimeout(timer);
  timer = 0;
  state.busy = false;
}

function fail(error) {
  settle();
  state.error = error;
  draw();
}

function submit() {
  if (send.disabled) return;
  state.busy = true;
  state.error = '';
  draw();
  timer = setTimeout(() => fail(NO_ANSWER), ANSWER_MS);
  toHost(ratingReport({ kind: state.kind, score: state.score, text: text.value, info: state.info }));
}

handleShell('report.result', (m) => {
  if (!m.ok) {
    fail(typeof m.error === 'string' && m.error ? m.error : 'Не получилось отправить — попробуйте ещё раз');
    return;
  }
  settle();
  done.textContent = ratingThanks(state.kind);
  form.hidden = true;
  done.hidden = false;
  Object.assign(state, { score: 0, kind: 'rating', error: '' });
  text.value = '';
  draw();
  closeTimer = setTimeout(() => {
    if (!done.hidden) close();
  }, 3500);
});

text.addEventListener('input', () => {
  state.error = '';
  draw();
});
text.addEventListener('keydown', (e) => {
  if (e.key === 'Enter' && (e.metaKey || e.ctrlKey)) {
    e.preventDefault();
    submit();
  }
});
forum.addEventListener('click', (e) => {
  e.preventDefault();
  toHost({ type: 'support.forum', path: ratingForumPath(state.kind, text.value) });
  close();
});
pop.addEventListener('keydown', (e) => {
  if (e.key === 'Escape') {
    e.stopPropagation();
    close();
    toggle.focus({ preventScroll: true });
  }
});

on('signed-in', (yes) => {
  state.signedIn = yes;
  draw();
});
on('support-info', (info) => {
  state.info = info;
});

root.replaceChildren(pop, toggle);
root.hidden = false;
draw();
