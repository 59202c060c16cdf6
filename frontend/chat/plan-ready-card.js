// The plan-ready card of the plan-only mode: run the plan accepting edits, run it asking, or
// send it back for more work with a note.
import { h } from '../common/markup.js';
import { append, clearStart } from './feed.js';
import { restartClock, setStage } from './status-line.js';
import { showWaiting, hideWaiting } from './waiting.js';
import { scrollBottom } from './scroll.js';
import { findWaiting, newCard, verdictLine, isWaiting, reply, settle, quietVerdict } from './card-base.js';
import { PLAN_CHOICES, planStage } from './card-rules.js';

const PLAN_SHOWN = 4000;

function drawCard(msg) {
  const el = newCard('plan-ready', msg.id);
  const note = h('input', { type: 'text', class: 'plan-note', placeholder: 'Что доработать' });
  const answer = (choice, label) => {
    if (!isWaiting(el)) return;
    const feedback = choice === 'revise' ? note.value.trim() : '';
    settle(el, quietVerdict(label));
    reply(el, choice, feedback ? { feedback } : {});
    setStage(planStage(choice), true);
    showWaiting();
  };
  const buttons = PLAN_CHOICES.map((c) => {
    const button = h('button', { type: 'button', class: c.lime ? 'lime' : 'plain-btn' }, c.label);
    button.addEventListener('click', () => answer(c.id, c.label));
    return button;
  });
  const plan = typeof msg.plan === 'string' ? msg.plan : '';
  el.append(h('div', { class: 'card-q' }, 'План готов. Выполнять?'), h('pre', { class: 'card-code' }, plan.slice(0, PLAN_SHOWN)),
    h('div', { class: 'plan-acts' }, buttons), note, verdictLine());
  el.addEventListener('refuse', () => answer('deny', 'Отклонено'));
  return el;
}

export function onPlanReady(msg) {
  if (findWaiting(msg.id)) return;
  restartClock();
  clearStart();
  hideWaiting();
  append(drawCard(msg));
  scrollBottom();
}
