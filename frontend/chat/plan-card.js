// The plan card: the process stages, one row per subtask kept current while the plan runs, the
// budget line and the rating; and the end of a plan's run.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { append, clearStart, closeGroup } from './feed.js';
import { send } from './host-link.js';
import { setStage } from './status-line.js';
import { closeThinking } from './thinking.js';
import { removeStream, keepStream } from './stream.js';
import { scrollBottom } from './scroll.js';
import {
  STAGES, stageMarks, stageOfKind, fixedId, statusIcon, isActive, isFinished, tierWord, runningText, retryNote, groupLabel,
} from './plan-rules.js';

const str = (v) => (typeof v === 'string' ? v : '');
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const textMap = (v) => (isObject(v) ? v : {});

const RUN_LINES = { auto: '· Выполняю команды платформы без вопросов', ask: '· Спрашиваю перед каждой командой' };
const VERDICTS = { bad: 'Отмечено: план плохой — учтём', good: 'Отмечено: план хороший — спасибо' };

function drawStages(card) {
  for (const s of STAGES) {
    const mark = card.marks[s.id] || 'plain';
    const el = card.stageEls[s.id];
    el.className = `st ${mark}`;
    el.textContent = (mark === 'done' ? '✓ ' : mark === 'current' ? '● ' : mark === 'plain' ? '○ ' : '') + s.label;
  }
}

export function setCardStage(card, target, done = false) {
  card.marks = stageMarks(card.marks, target, done);
  drawStages(card);
}

function detailLine(label, value) {
  return h('div', { class: 'pr-line' }, h('b', {}, `${label}: `), value);
}

function drawDetails(row) {
  if (!row.el.classList.contains('open')) return;
  const lines = [
    row.goal && detailLine('Цель', row.goal),
    row.check && detailLine('Проверка', row.check),
    row.skills.length && detailLine('Умения', row.skills.join(', ')),
    row.note && detailLine('Пометка', row.note),
    row.tail && h('pre', { class: 'pr-tail' }, row.tail),
  ].filter(Boolean);
  row.details.replaceChildren(...(lines.length ? lines : [h('div', { class: 'pr-none' }, 'Подробностей пока нет')]));
}

function makeRow(card, sub, number) {
  const icon = h('span', { class: 'pr-icon wait' }, '○');
  const attempt = h('span', { class: 'pr-attempt' });
  const tier = h('span', { class: 'pr-tier' }, sub.executor === 'runner' ? 'платформа' : tierWord(sub.tier));
  const model = h('span', { class: 'pr-model' });
  const price = h('span', { class: 'pr-price' });
  const title = h('span', { class: 'pr-title' }, str(sub.title) || sub.id);
  const line = h('button', { type: 'button', class: 'pr-head' }, icon,
    h('span', { class: 'pr-num' }, number ? `${number}.` : '↳'), title, h('span', { class: 'pr-side' }, attempt, tier, model, price));
  const details = h('div', { class: 'pr-details' });
  const el = h('div', { class: `prow${number ? '' : ' fix'}`, 'data-sub': sub.id }, line, details);
  const row = {
    el, id: sub.id, number, title: str(sub.title) || sub.id, skills: Array.isArray(sub.skills) ? sub.skills.map(String) : [],
    goal: str(card.goals[sub.id]), check: str(card.checks[sub.id]), tail: '', note: '', icon, attempt, tier, model, price, details,
    runner: sub.executor === 'runner' || sub.tier === 'runner',
  };
  line.addEventListener('click', () => {
    el.classList.toggle('open');
    drawDetails(row);
  });
  return row;
}

function chosenLine(run) {
  return h('span', { class: 'plan-run-line' }, RUN_LINES[run] || RUN_LINES.ask);
}

function runButtons(card) {
  const choose = (run) => {
    card.actions.replaceChildren(chosenLine(run));
    send('planRun', { planId: card.planId, auto: run === 'auto' });
  };
  const auto = h('button', { type: 'button', class: 'lime', title: 'Установка, сборка и предпросмотр — без вопросов; команды модели — как обычно' }, 'Выполнять');
  const ask = h('button', { type: 'button', class: 'plain-btn' }, 'Спрашивать обо всём');
  auto.addEventListener('click', () => choose('auto'));
  ask.addEventListener('click', () => choose('ask'));
  return [auto, ask];
}

function rating(card, verdict) {
  const box = h('div', { class: 'plan-rate' });
  if (verdict) {
    box.append(verdict === 'bad' ? VERDICTS.bad : VERDICTS.good);
    return box;
  }
  const pick = (v) => {
    box.replaceChildren(VERDICTS[v]);
    send('planVerdict', { planId: card.planId, verdict: v });
  };
  const good = h('button', { type: 'button', class: 'plain-btn' }, 'хороший');
  const bad = h('button', { type: 'button', class: 'plain-btn' }, 'плохой');
  good.addEventListener('click', () => pick('good'));
  bad.addEventListener('click', () => pick('bad'));
  box.append('Оценить план:', good, bad);
  return box;
}

// From a `plan` message or its stored copy; nothing without a plan id.
export function drawPlan(msg, live) {
  const plan = isObject(msg.plan) ? msg.plan : {};
  const planId = str(plan.planId);
  if (!planId) return null;
  clearStart();
  const subs = (Array.isArray(plan.subtasks) ? plan.subtasks : []).filter((s) => isObject(s) && s.id !== undefined && s.id !== null)
    .map((s) => ({ ...s, id: String(s.id) }));
  const card = {
    planId, goals: textMap(msg.goals), checks: textMap(msg.checks), rows: new Map(), order: [], records: new Map(),
    total: subs.length, parallel: new Set(), kinds: new Map(), marks: {}, stageEls: {},
  };
  const small = [str(msg.source), str(msg.estimate)].filter(Boolean).join(' · ');
  const stages = h('div', { class: 'plan-stages' }, STAGES.map((s) => (card.stageEls[s.id] = h('span', { title: s.tip }))));
  card.marks = stageMarks({}, 'build');
  if (!S.agreedPlans.has(planId)) card.marks.agree = 'skipped';
  if (!subs.some((s) => s.kind === 'review')) card.marks.review = 'skipped';
  drawStages(card);

  card.actions = h('div', { class: 'plan-acts' });
  if (msg.run === 'auto' || msg.run === 'ask') card.actions.append(chosenLine(msg.run));
  else if (live) card.actions.append(...runButtons(card));

  card.list = h('div', { class: 'plan-rows' });
  subs.forEach((sub, i) => {
    const row = makeRow(card, sub, i + 1);
    card.rows.set(sub.id, row);
    card.order.push(sub.id);
    card.kinds.set(sub.id, str(sub.kind));
    if (sub.team !== undefined && sub.team !== null && sub.team !== '') card.parallel.add(sub.id);
    card.list.append(row.el);
  });
  card.budget = h('div', { class: 'plan-budget', hidden: true });
  card.el = h('div', { class: 'plan-card', 'data-plan': planId },
    h('div', { class: 'plan-head' }, str(msg.header) || `План: ${str(plan.summary)}`),
    small ? h('div', { class: 'plan-src' }, small) : null,
    stages, card.actions, card.list, card.budget,
    rating(card, msg.verdict === 'good' || msg.verdict === 'bad' ? msg.verdict : ''));
  append(card.el);
  S.plans.set(planId, card);
  S.plan = card;
  return card;
}

const cardFor = (planId) => S.plans.get(str(planId)) || S.plan;

function partOf(card, id) {
  return card.parallel.has(id) ? id : '';
}

function fixRow(card, rec) {
  const fixes = fixedId(rec.id);
  const base = card.rows.get(fixes);
  const row = makeRow(card, { id: rec.id, title: rec.title, tier: rec.tier }, 0);
  row.base = base;
  card.rows.set(rec.id, row);
  if (base) {
    // After the fixed row and any fix rows already under it.
    let after = base.el;
    while (after.nextElementSibling?.classList.contains('fix')) after = after.nextElementSibling;
    after.after(row.el);
  } else {
    card.list.append(row.el);
  }
  return row;
}

// A record of a subtask (`subtask` live, or restored not live).
export function applySubtask(msg, live) {
  const card = cardFor(msg.planId);
  const rec = isObject(msg.subtask) ? { ...msg.subtask } : null;
  if (!card || !rec || rec.id === undefined || rec.id === null) return;
  rec.id = String(rec.id);
  const status = str(rec.status);
  let row = card.rows.get(rec.id);
  if (!row) row = fixRow(card, rec);
  const kind = card.kinds.get(rec.id) ?? card.kinds.get(fixedId(rec.id)) ?? '';
  if (live && status === 'running' && stageOfKind(kind)) setCardStage(card, stageOfKind(kind));

  const before = card.records.get(rec.id);
  card.records.set(rec.id, rec);
  const [mark, cls] = statusIcon(status);
  row.icon.textContent = mark;
  row.icon.className = `pr-icon ${cls}`;
  row.el.classList.toggle('skipped', status === 'skipped');
  row.el.classList.remove('stopped');
  row.tier.textContent = rec.tier === 'runner' ? 'платформа' : tierWord(rec.tier) || row.tier.textContent;
  if (typeof rec.model === 'string') row.model.textContent = rec.model;
  row.attempt.textContent = Number(rec.attempt) > 1 ? `×${rec.attempt}` : '';
  if (typeof msg.price === 'string') row.price.textContent = msg.price;
  if (status === 'passed') row.tail = '';
  else if (typeof rec.tail === 'string') row.tail = rec.tail;
  row.note = status === 'skipped' && str(rec.tail) ? `пропущена: ${rec.tail}` : '';

  if (card.parallel.has(rec.id) && isFinished(status)) finishPart(rec.id);
  if (status === 'running') {
    closeGroup();
    if (!partOf(card, rec.id)) S.groupLabel = groupLabel(row.number, row.title);
    if (live) {
      S.planStage = runningText({ number: row.number, total: card.total, title: row.title, tier: rec.tier });
      setStage(S.planStage);
      const note = retryNote(before, rec);
      if (note) row.note = note;
    }
  }
  if (rec.tier === 'runner') row.runner = true;
  if (live && status === 'failed' && row.runner && str(msg.text) && msg.text !== row.title) row.note = msg.text;
  drawDetails(row);
}

function finishPart(id) {
  const part = S.parts.get(id);
  if (!part) return;
  part.group?.el.classList.remove('open');
  S.parts.delete(id);
}

// The label and group of a parallel part, when `subtask` names one of the current plan.
export function partFor(subtaskId) {
  const card = S.plan;
  const id = subtaskId === undefined || subtaskId === null ? '' : String(subtaskId);
  if (!card || !id || !card.parallel.has(id)) return null;
  let part = S.parts.get(id);
  if (!part) {
    const row = card.rows.get(id);
    part = { group: null, step: null, label: groupLabel(row.number, row.title) };
    S.parts.set(id, part);
  }
  return part;
}

// While a plan runs the route names the model of the running rows.
export function planRoute(text) {
  const card = S.plan;
  if (!card) return;
  const model = str(text).split(' · ')[0];
  for (const [id, rec] of card.records) {
    if (rec.status === 'running' || rec.status === 'verifying') card.rows.get(id).model.textContent = model;
  }
}

export function onBudget(msg) {
  const card = cardFor(msg.planId);
  if (!card || !str(msg.text)) return;
  card.budget.hidden = false;
  card.budget.className = `plan-budget ${msg.state === 'soft' || msg.state === 'hard' ? msg.state : ''}`;
  card.budget.replaceChildren(msg.text);
  if (msg.state === 'hard') {
    const topup = h('button', { type: 'button', class: 'plain-btn' }, 'Пополнить лимит');
    topup.addEventListener('click', () => send('topup'));
    card.budget.append(' ', topup);
  }
}

// The end of a plan's run: nothing keeps spinning, nothing is left to press.
export function endPlan(final = false) {
  S.planLive = false;
  S.groupLabel = '';
  const card = S.plan;
  if (!card) return;
  if (final) setCardStage(card, 'present', true);
  if (card.actions.querySelector('button')) card.actions.replaceChildren();
  for (const [id, rec] of card.records) {
    if (!isActive(rec.status)) continue;
    const row = card.rows.get(id);
    row.icon.textContent = '·';
    row.icon.className = 'pr-icon wait';
    row.el.classList.add('stopped');
    row.note = 'прервано';
    drawDetails(row);
  }
}

export function forgetPlans() {
  S.plans = new Map();
  S.plan = null;
  S.planLive = false;
  S.groupLabel = '';
  S.parts = new Map();
}

export function onPlan(msg) {
  closeThinking();
  removeStream();
  if (!drawPlan(msg, true)) return;
  S.planLive = true;
  setStage('План составлен — выполняю по порядку');
  scrollBottom();
}

export function onSubtask(msg) {
  const status = isObject(msg.subtask) ? msg.subtask.status : '';
  if (S.stream && status === 'verifying') {
    keepStream();
    closeThinking();
  }
  applySubtask(msg, true);
  scrollBottom();
}

// A stored conversation's plan: the card drawn for it, or one from the snapshot; its records;
// whether it still runs.
export function restorePlan(msg) {
  const plan = isObject(msg.plan) ? msg.plan : {};
  if (str(plan.planId)) {
    const card = S.plans.get(str(plan.planId)) || drawPlan({ plan }, false);
    S.plan = card;
    const status = textMap(msg.subtaskStatus);
    for (const rec of Object.values(status)) applySubtask({ planId: plan.planId, subtask: rec }, false);
    if (msg.live === true) S.planLive = true;
    else endPlan();
  }
  if (!S.plan) return;
  if (msg.busy === true) S.planLive = true;
  else endPlan();
}
