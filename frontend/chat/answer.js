// A complete answer: calls that an earlier agent wrote as text become pills, the rest is rendered
// with the Markdown subset.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { md } from './markdown.js';
import { cleanAnswer, callName } from './protocol-text.js';

export function renderAnswer(el, text) {
  const { text: rest, calls } = cleanAnswer(text);
  if (rest) el.append(h('div', { class: 'md', html: md(rest, { registry: S.blocks, embedded: S.embedded }) }));
  for (const name of calls) {
    el.append(h('div', { class: 'pill-call' }, `Действие не выполнено: ${callName(name)}`,
      h('span', { class: 'hint' }, 'ответ прежней версии — спросите ещё раз')));
  }
}
