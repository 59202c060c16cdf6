// A complete answer: calls that an earlier agent wrote as text become pills, the rest is rendered
// with the Markdown subset.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { md } from './markdown.js';
import { answerBlocks } from './away-blocks.js';
import { cleanAnswer, callName } from './protocol-text.js';

// Longer answers are drawn in blocks, most of them only when the view nears them.
const LONG = 40000;

export function renderAnswer(el, text) {
  const { text: rest, calls } = cleanAnswer(text);
  const render = (piece) => md(piece, { registry: S.blocks, embedded: S.embedded });
  if (rest.length > LONG) el.append(answerBlocks(rest, render));
  else if (rest) el.append(h('div', { class: 'md', html: render(rest) }));
  for (const name of calls) {
    el.append(h('div', { class: 'pill-call' }, `Действие не выполнено: ${callName(name)}`,
      h('span', { class: 'hint' }, 'ответ прежней версии — спросите ещё раз')));
  }
}
