// Step groups: consecutive steps and notes folded under one summary line.
import { S } from './state.js';
import { icon } from './dom.js';
import { h } from '../common/markup.js';
import { append } from './feed.js';
import { groupSummary, emptyCounters } from './tools.js';

export function makeGroup(label = '') {
  const summary = h('span', { class: 'grp-sum' });
  const totals = h('span', { class: 'grp-tot' });
  const head = h('button', { type: 'button', class: 'grp-head' },
    h('span', { class: 'caret' }, icon('chevron')), h('span', { class: 'grp-tag' }, 'служебное'),
    h('span', { class: 'grp-rule' }), totals, summary);
  const body = h('div', { class: 'grp-body' });
  const el = h('div', { class: 'grp open' }, head, body);
  head.addEventListener('click', () => el.classList.toggle('open'));
  const group = { el, body, summary, totals, label, counters: emptyCounters(), failed: emptyCounters(), added: 0, removed: 0, notes: 0, sysNotes: 0 };
  append(el);
  return group;
}

export function currentGroup() {
  S.group ||= makeGroup(S.groupLabel);
  return S.group;
}

export function refreshGroup(g) {
  const running = Boolean(g.body.querySelector('.step.running'));
  g.summary.textContent = groupSummary({ counters: g.counters, failed: g.failed, running, notes: g.notes, sysNotes: g.sysNotes, label: g.label });
  const show = g.added || g.removed;
  g.totals.replaceChildren(...(show ? [h('span', { class: 'add' }, `+${g.added}`), ' ', h('span', { class: 'del' }, `−${g.removed}`)] : []));
}

// A remark of the agent core, not speech of the model.
export function addSystemNote(text) {
  const g = currentGroup();
  g.body.append(h('div', { class: 'sysnote' }, text));
  g.sysNotes += 1;
  refreshGroup(g);
}
