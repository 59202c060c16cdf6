// The context ring in the control row, its warning bar and the box that shows what filled the
// context.
import { S } from './state.js';
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { currentModes } from './controls.js';
import { ringFigures, boxFigures } from './context-rules.js';

const RING_TITLE = 'Контекст беседы — нажмите, чтобы посмотреть, из чего он сложился';

function draw(figures) {
  const ring = $('ring');
  const fill = ring.querySelector('.ring-fill');
  ring.classList.toggle('faded', !figures);
  fill.setAttribute('stroke-dasharray', `${figures ? (figures.share * 44).toFixed(1) : 0} 44`);
  fill.style.stroke = figures ? figures.colour : '';
  const percent = ring.querySelector('.ring-pct');
  percent.textContent = figures ? `${figures.percent}%` : '';
  percent.style.color = figures ? figures.colour : '';
  ring.title = figures ? figures.title : RING_TITLE;
  const warn = $('ctxWarn');
  warn.hidden = !figures?.warning;
  if (figures?.warning) warn.querySelector('.cw-text').textContent = figures.warning;
}

// A new or restored conversation starts without figures.
export const hideContext = () => draw(null);

export function onContext(msg) {
  const used = Number(msg.used);
  if (msg.limit && Number.isFinite(used) && used > S.turnTokens) S.turnTokens = used;
  draw(ringFigures(used, Number(msg.limit) || 0));
}

export function onContextParts(msg) {
  const figures = boxFigures(msg.parts, Number(msg.used) || 0, Number(msg.limit) || 0);
  const box = $('ctxBox');
  box.replaceChildren(
    h('div', { class: 'cx-top' }, h('b', {}, 'Из чего сложился контекст'),
      h('button', { type: 'button', class: 'x', title: 'Закрыть', onclick: () => { box.hidden = true; } }, '✕')),
    h('div', { class: 'cx-heading' }, figures.heading),
    h('div', { class: 'cx-bar' }, figures.rows.map((r) => {
      const seg = h('span', { class: 'cx-seg', title: `${r.label} — ${r.tokens}` });
      seg.style.width = r.width;
      seg.style.background = r.colour;
      return seg;
    })),
    h('div', { class: 'cx-rows' }, figures.rows.map((r) => {
      const sq = h('span', { class: 'cx-sq' });
      sq.style.background = r.colour;
      return h('div', { class: 'cx-row' }, sq, h('span', { class: 'cx-label' }, r.label), h('span', { class: 'cx-n' }, String(r.tokens)));
    })),
    h('div', { class: 'cx-note' }, 'Счёт приблизительный: точный знает модель. Переписка растёт с каждым шагом — когда места станет мало, начните новую беседу с итогом.'));
  box.hidden = false;
}

export function installContextRing() {
  $('ring').append(h('span', { class: 'ring-pct' }));
  hideContext();
  $('ring').addEventListener('click', () => {
    const box = $('ctxBox');
    if (!box.hidden) box.hidden = true;
    else send('contextInfo', { mode: currentModes().mode });
  });
  $('ctxWarn').querySelector('button').addEventListener('click', () => send('newTabSummary'));
}
