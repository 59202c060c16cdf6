// The model's reasoning: a folded block whose header says how long the model thought.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { append, clearStart } from './feed.js';
import { setStage } from './status-line.js';
import { scrollBottom } from './scroll.js';
import { waitingMark } from './waiting.js';

export function onReasoning(msg) {
  setStage('Думаю над задачей');
  clearStart();
  if (!S.thinking) {
    const text = document.createTextNode('');
    const head = h('button', { type: 'button', class: 'think-head' }, waitingMark('Думаю'));
    const el = h('div', { class: 'think' }, head, h('div', { class: 'think-body' }, text));
    head.addEventListener('click', () => el.classList.toggle('open'));
    append(el);
    S.thinking = { el, head, text, start: Date.now() };
  }
  S.thinking.text.appendData(String(msg.text ?? ''));
  scrollBottom();
}

export function closeThinking() {
  const t = S.thinking;
  if (!t) return;
  S.thinking = null;
  t.head.replaceChildren(`Думал ${Math.floor((Date.now() - t.start) / 1000)} с`);
  t.head.title = 'Показать ход мысли';
}
