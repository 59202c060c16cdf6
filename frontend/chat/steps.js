// Steps: one line per tool call with its icon, a label whose verb follows the state, a running
// time and, on demand, the output, the command or the changes.
import { S } from './state.js';
import { icon } from './dom.js';
import { h } from '../common/markup.js';
import { clearStart } from './feed.js';
import { currentGroup, refreshGroup } from './groups.js';
import { toolInfo, stepLabel } from './tools.js';
import { oneDecimal } from './fmt.js';
import { cleanPath } from './file-badges.js';

export const stripAnsi = (text) => String(text ?? '').replace(/\x1b\[[0-9;]*[A-Za-z]/g, '');
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const count = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);

export function startStep(tool, rawArgs, group = currentGroup()) {
  clearStart();
  const name = String(tool ?? '');
  const args = isObject(rawArgs) ? rawArgs : {};
  const info = toolInfo(name);
  const label = h('span', { class: 'step-label', html: stepLabel(name, args, 'running') });
  const counter = h('button', { type: 'button', class: 'step-time', disabled: true }, '0 с');
  const live = h('button', { type: 'button', class: 'step-live', title: 'Открыть весь вывод', hidden: true });
  const output = h('pre', { class: 'step-out' });
  const isCommand = name === 'run_command';
  const detail = isCommand
    ? h('div', { class: 'step-term' }, h('div', { class: 'step-cmd' }, h('span', { class: 'pr' }, '$'), ' ', String(args.command ?? '')), output)
    : h('div', { class: 'step-detail' }, output);
  const el = h('div', { class: `step running${isCommand ? ' cmd' : ''}` },
    h('div', { class: 'step-row' }, h('span', { class: 'step-icon' }, icon(info.icon)), label, h('span', { class: 'step-stats' }), counter),
    live, detail);
  const step = { el, label, counter, live, output, detail, tool: name, args, group, start: Date.now(), out: '', done: false };
  step.timer = setInterval(() => (counter.textContent = `${Math.floor((Date.now() - step.start) / 1000)} с`), 500);
  live.addEventListener('click', () => openStep(step, true));
  group.body.append(el);
  group.counters[info.counter] += 1;
  refreshGroup(group);
  return step;
}

function openStep(step, open) {
  step.el.classList.toggle('open', open);
  if (open) step.output.scrollTop = step.output.scrollHeight;
  step.redrawToggle?.();
}

export function addOutput(step, text) {
  if (step.done) return;
  step.out += stripAnsi(text);
  step.output.textContent = step.out;
  if (step.el.classList.contains('open')) step.output.scrollTop = step.output.scrollHeight;
  const last = step.out.split('\n').map((l) => l.trim()).filter(Boolean).pop() || '';
  step.live.hidden = last === '';
  step.live.replaceChildren(h('span', { class: 'lime' }, '› '), last.length > 160 ? `${last.slice(0, 160)}…` : last);
}

function diffBox(diff) {
  return h('div', { class: 'step-diff' }, ...String(diff).split('\n').map((line) => {
    const cls = line.startsWith('+') && !line.startsWith('++') ? 'add' : line.startsWith('-') && !line.startsWith('--') ? 'del' : '';
    return h('div', { class: cls }, line || ' ');
  }));
}

function shotsRow(shots) {
  return h('div', { class: 'step-shots' }, ...shots.slice(0, 4).map((src) => {
    const img = h('img', { src: String(src), alt: 'Снимок, на который смотрел агент', title: 'Щелчок — крупно' });
    img.addEventListener('click', () => img.classList.toggle('wide'));
    return img;
  }));
}

// result: { ok, text, stats, diff, shots }; secs: the duration, or undefined.
export function completeStep(step, result, secs) {
  if (step.done) return;
  const ok = result.ok !== false;
  const stats = isObject(result.stats) ? result.stats : {};
  const added = count(stats.added);
  const removed = count(stats.removed);
  if ((step.tool === 'write_file' || step.tool === 'edit_file') && ok) {
    const path = cleanPath(step.args.path);
    const was = S.changed.get(path) || { added: 0, removed: 0 };
    S.changed.set(path, { added: was.added + added, removed: was.removed + removed });
  }
  step.done = true;
  clearInterval(step.timer);
  step.live.remove();
  const shots = Array.isArray(result.shots) ? result.shots.filter((s) => typeof s === 'string') : [];
  if (shots.length) step.el.querySelector('.step-row').after(shotsRow(shots));
  step.el.classList.remove('running');
  step.el.classList.add(ok ? 'ok' : 'failed');
  if (!ok) {
    // A refused or failed step is no longer counted as done: the summary names it apart.
    const { counter } = toolInfo(step.tool);
    step.group.counters[counter] -= 1;
    step.group.failed[counter] += 1;
  }
  step.label.innerHTML = stepLabel(step.tool, step.args, ok ? 'done' : 'failed');
  if (added || removed) {
    step.el.querySelector('.step-stats').replaceChildren(h('span', { class: 'add' }, `+${added}`), ' ', h('span', { class: 'del' }, `−${removed}`));
    step.group.added += added;
    step.group.removed += removed;
  }
  const text = stripAnsi(result.text);
  if (step.out.length < text.length) step.out = text;
  step.output.textContent = step.out;
  const hasDiff = typeof result.diff === 'string' && result.diff !== '';
  if (hasDiff) step.detail.append(diffBox(result.diff));
  setToggle(step, hasDiff, secs);
  if (shots.length) openStep(step, true);
  refreshGroup(step.group);
}

function setToggle(step, hasDiff, secs) {
  const isCommand = step.tool === 'run_command';
  const canOpen = step.out !== '' || isCommand || hasDiff;
  const duration = secs === undefined ? '' : `${oneDecimal(secs)} с`;
  const c = step.counter;
  if (!canOpen) {
    if (duration) c.textContent = duration;
    else c.remove();
    return;
  }
  const word = isCommand ? (step.out ? 'вывод' : 'команду') : hasDiff ? 'изменения' : 'вывод';
  const draw = () => {
    const open = step.el.classList.contains('open');
    c.textContent = `${open ? 'скрыть' : 'показать'} ${word}${duration ? ` · ${duration}` : ''}`;
  };
  c.disabled = false;
  c.classList.add('toggle');
  c.addEventListener('click', () => openStep(step, !step.el.classList.contains('open')));
  step.redrawToggle = draw;
  draw();
}

// Every unfinished step fails with the reason as its output; the list of open steps empties.
export function closeOpenSteps(reason) {
  for (const step of S.steps) completeStep(step, { ok: false, text: reason });
  for (const part of S.parts.values()) if (part.step) completeStep(part.step, { ok: false, text: reason });
  S.steps = [];
}

// A new conversation forgets the steps of the old one without finishing them.
export function forgetSteps() {
  for (const step of S.steps) clearInterval(step.timer);
  for (const part of S.parts.values()) if (part.step) clearInterval(part.step.timer);
  S.steps = [];
}
