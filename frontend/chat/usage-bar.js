// The usage bar (hidden inside the application, whose side bar shows usage) and the banner of
// an important update.
import { S } from './state.js';
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { usageView } from './context-rules.js';

let usage = null;

export function drawUsage() {
  const bar = $('usage');
  const view = usageView(usage, S.settings.usageSummary);
  bar.hidden = !view;
  if (!view) return;
  const fill = h('span', { class: 'u-fill' });
  fill.style.width = view.width;
  fill.classList.toggle('red', view.red);
  bar.title = view.title;
  bar.replaceChildren(h('span', { class: 'u-text' }, view.text), h('span', { class: 'u-track' }, fill));
}

export function onUsage(msg) {
  usage = { text: msg.text, ratio: msg.ratio, hint: msg.hint };
  drawUsage();
}

export function onUpdateBanner(msg) {
  const bar = $('updBar');
  bar.querySelector('.ub-text').textContent = typeof msg.text === 'string' && msg.text ? msg.text : 'Вышла новая версия программы';
  bar.hidden = msg.show !== true;
}

export function installUsageBar() {
  const bar = $('usage');
  bar.title = 'Расход по тарифу';
  bar.addEventListener('click', () => send('account'));
  $('updBar').append(h('b', {}, 'Важное обновление'), h('div', { class: 'ub-text' }),
    h('button', { type: 'button', class: 'ub-now', onclick: () => send('updateNow') }, 'Обновить'),
    h('button', { type: 'button', class: 'x', title: 'Скрыть до перезапуска', onclick: () => { $('updBar').hidden = true; } }, '✕'));
}
