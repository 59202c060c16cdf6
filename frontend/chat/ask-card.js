// The question card: the agent asks one question at a time with option buttons and a field for
// another answer; after the last question all answers go back in one reply.
import { isEditable } from './dom.js';
import { h } from '../common/markup.js';
import { append, clearStart, feed } from './feed.js';
import { restartClock, setStage } from './status-line.js';
import { showWaiting, hideWaiting } from './waiting.js';
import { scrollBottom } from './scroll.js';
import { findWaiting, newCard, verdictLine, isWaiting, reply, settle, quietVerdict } from './card-base.js';
import { askHeading, answerKey, answersVerdict, askKey } from './card-rules.js';

const str = (v) => (typeof v === 'string' ? v : '');
// Each waiting question card's way of picking an option by number.
const pickers = new WeakMap();

function drawCard(msg) {
  const questions = Array.isArray(msg.questions) ? msg.questions.filter((q) => q && typeof q === 'object') : [];
  const count = Math.max(questions.length, 1);
  const el = newCard('ask', msg.id);
  const heading = h('div', { class: 'card-q' });
  const options = h('div', { class: 'ask-opts' });
  const other = h('input', { type: 'text', class: 'ask-other', placeholder: 'Другое…' });
  el.append(heading, options, other, verdictLine());

  const answers = {};
  let index = 0;
  let shown = [];

  const done = (text, choice, extra) => {
    settle(el, quietVerdict(text));
    reply(el, choice, extra);
    setStage('Продолжаю', true);
    showWaiting();
  };

  const record = (answer) => {
    if (!isWaiting(el)) return;
    answers[answerKey(questions[index], index)] = answer;
    index += 1;
    if (index < count) show();
    else done(answersVerdict(answers), 'answer', { answers });
  };

  function show() {
    const q = questions[index] || {};
    heading.textContent = askHeading(q, index, count);
    const opts = (Array.isArray(q.options) ? q.options : []).filter((o) => o && typeof o === 'object');
    shown = opts.map((o) => str(o.label));
    options.replaceChildren(...opts.map((o, i) => {
      const button = h('button', { type: 'button', class: i === 0 ? 'ask-opt lime' : 'ask-opt' },
        h('span', { class: 'opt-label' }, str(o.label)), str(o.description) ? h('small', {}, str(o.description)) : null);
      button.addEventListener('click', () => record(str(o.label)));
      return button;
    }));
    other.value = '';
  }

  other.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    if (e.key === 'Enter' && other.value.trim()) {
      e.preventDefault();
      record(other.value.trim());
    } else if (e.key === 'Escape') {
      // The field would otherwise swallow Escape: here too it refuses the card.
      e.preventDefault();
      e.stopPropagation();
      el.dispatchEvent(new CustomEvent('refuse'));
    }
  });
  el.addEventListener('refuse', () => {
    if (isWaiting(el)) done('Отклонено', 'deny');
  });
  pickers.set(el, (i) => i < shown.length && record(shown[i]));
  show();
  return el;
}

export function onAsk(msg) {
  if (str(msg.stage)) setStage(msg.stage, true);
  clearStart();
  if (findWaiting(msg.id)) return;
  restartClock();
  // The card is the last thing in the feed while it waits.
  hideWaiting();
  append(drawCard(msg));
  scrollBottom();
}

// Outside input fields the keys 1 to 4 pick an option of the newest waiting question card.
export function onAskKey(e) {
  if (isEditable(e.target) || isEditable(document.activeElement)) return;
  const cards = feed().querySelectorAll('.card.ask.waiting');
  const card = cards[cards.length - 1];
  const pick = card && pickers.get(card);
  if (!pick) return;
  const index = askKey(e, 4);
  if (index === null) return;
  e.preventDefault();
  pick(index);
}
