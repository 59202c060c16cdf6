// Questions about the user's business that the plan raised: the work does not wait for them; the
// answers, when given, go into the running work as one message. The agreement card draws its
// questions with the same fields.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { append, clearStart, feed } from './feed.js';
import { send } from './host-link.js';
import { setStage } from './status-line.js';
import { scrollBottom } from './scroll.js';
import { currentModes } from './controls.js';
import { questionsHeading, answerPlaceholder, answersButton, answersText, answersClosing } from './plan-rules.js';

const str = (v) => (typeof v === 'string' ? v : '');

export const questionList = (v) => (Array.isArray(v) ? v.filter((q) => q && typeof q === 'object') : []);

// A one-line field that grows with its text.
export function growingField(placeholder, rows = 1) {
  const field = h('textarea', { class: 'grow-field', rows: String(rows), placeholder });
  const fit = () => {
    field.style.height = 'auto';
    field.style.height = `${field.scrollHeight + 2}px`;
  };
  field.addEventListener('input', fit);
  return field;
}

// One question: its label (with "важно"), why it is asked, and the answer field.
export function questionField(q) {
  const field = growingField(answerPlaceholder(q));
  const el = h('label', { class: 'pq' },
    h('span', { class: 'pq-label' }, str(q.question), q.required === true ? h('span', { class: 'pq-tag' }, 'важно') : null),
    str(q.why) ? h('small', { class: 'pq-why' }, str(q.why)) : null, field);
  return { el, field, id: q.id === undefined || q.id === null ? '' : String(q.id) };
}

// Closing a form: its fields stop taking input and the buttons give way to the closing text.
function closeForm(form, text) {
  form.querySelectorAll('textarea').forEach((f) => (f.disabled = true));
  form.querySelector('.pq-acts')?.replaceChildren(h('span', { class: 'pq-closed' }, text));
  form.classList.remove('open');
}

export function drawQuestions(msg) {
  const questions = questionList(msg.questions);
  if (!questions.length) return;
  clearStart();
  const planId = str(msg.planId);
  const fields = questions.map(questionField);
  const sendBtn = h('button', { type: 'button', class: 'lime', disabled: true }, 'Отправить ответы');
  const keep = h('button', { type: 'button', class: 'plain-btn' }, 'Оставить как предложено');
  const form = h('div', { class: 'pq-card open' },
    h('div', { class: 'pq-head' }, questionsHeading(questions.length)),
    h('div', { class: 'pq-note' }, 'Работа не ждёт ответов: пока их нет, делаю так, как написано серым в поле. Ответите — уточню готовый проект.'),
    ...fields.map((f) => f.el), h('div', { class: 'pq-acts' }, sendBtn, keep));
  const filled = () => fields.filter((f) => f.field.value.trim()).length;
  const redraw = () => {
    sendBtn.disabled = filled() === 0;
    sendBtn.textContent = answersButton(filled(), fields.length);
  };
  for (const f of fields) {
    f.field.addEventListener('input', redraw);
    f.field.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && (e.metaKey || e.ctrlKey) && !sendBtn.disabled) {
        e.preventDefault();
        sendBtn.click();
      }
    });
  }
  sendBtn.addEventListener('click', () => {
    const count = filled();
    if (!count) return;
    const how = S.busy ? { how: 'steer' } : {};
    send('send', { text: answersText(planId, fields.map((f) => f.field.value)), ...currentModes(), ...how });
    if (!S.busy) setStage('Отправляю ответы');
    closeForm(form, answersClosing(S.busy, count, fields.length));
  });
  keep.addEventListener('click', () => closeForm(form, 'Оставлено как предложено. Передумаете — просто напишите в чат, что поменять.'));
  append(form);
}

// A later user message in a stored conversation: the open forms were never answered.
export function closeOpenForms() {
  feed().querySelectorAll('.pq-card.open').forEach((form) => closeForm(form, 'Беседа ушла дальше — уточнить ответы можно сообщением в чат.'));
}

export function onQuestions(msg) {
  drawQuestions(msg);
  scrollBottom();
}
