// The permission card: a tool call waits for the user's consent. It reads like a terminal prompt
// with numbered choices and answers to the keyboard while it has the focus.
import { icon, nextFrame } from './dom.js';
import { h } from '../common/markup.js';
import { append, clearStart } from './feed.js';
import { removeStream } from './stream.js';
import { restartClock, setStage } from './status-line.js';
import { scrollBottom } from './scroll.js';
import { hl } from './highlight.js';
import { field, readValue } from './composer-field.js';
import { findWaiting, newCard, verdictLine, isWaiting, reply, settle } from './card-base.js';
import { resumeHeldStep } from './held-step.js';
import {
  approvalKind, approvalChoices, shortDetail, pickOutcome, refusalVerdict, approvalKey, wrapIndex, isFileTool,
} from './card-rules.js';

const str = (v) => (typeof v === 'string' ? v : '');

function diffBox(diff) {
  return h('div', { class: 'card-diff' }, ...diff.split('\n').map((line) =>
    h('div', { class: line.startsWith('+') ? 'add' : line.startsWith('-') ? 'del' : '' }, line || ' ')));
}

// The body: the changes, the command, the detail in a code box, or a plain question's text.
function bodyOf(msg) {
  const tool = str(msg.tool);
  const detail = str(msg.detail);
  if (str(msg.diff)) return diffBox(str(msg.diff));
  if (!detail || isFileTool(tool)) return null;
  if (msg.plain === true) return h('div', { class: 'card-text' }, detail);
  // One prompt before the whole command, however many lines it spans.
  if (tool === 'run_command') return h('pre', { class: 'card-code card-cmd', html: `<span class="pr">$</span> ${hl(detail, 'sh')}` });
  return h('pre', { class: 'card-code' }, detail);
}

// A body taller than its box fades out at the bottom and offers to show it whole.
function foldable(body) {
  const box = h('div', { class: 'card-body' }, body);
  const more = h('button', { type: 'button', class: 'card-more', hidden: true }, 'Показать полностью');
  more.addEventListener('click', () => {
    const open = box.classList.toggle('full');
    more.textContent = open ? 'Свернуть' : 'Показать полностью';
  });
  nextFrame(() => {
    if (box.scrollHeight - box.clientHeight > 4) {
      box.classList.add('faded');
      more.hidden = false;
    }
  });
  return [box, more];
}

function choiceRow(choice, index, escHint) {
  return h('div', { class: 'choice', role: 'option' },
    h('div', { class: 'choice-line' }, h('span', { class: 'caret' }, '❯'), h('span', { class: 'num' }, `${index + 1}.`),
      h('span', { class: 'lbl' }, choice.label), escHint ? h('span', { class: 'key' }, 'esc') : null),
    choice.hint ? h('div', { class: 'hint' }, choice.hint) : null);
}

function verdictNodes(accepted, text, detail) {
  return [h('span', { class: accepted ? 'mark ok' : 'mark no' }, accepted ? '✓' : '✕'), h('span', { class: 'v-text' }, text),
    detail ? h('span', { class: 'v-detail' }, detail) : null];
}

function drawCard(msg) {
  const plain = msg.plain === true;
  const kind = approvalKind(msg);
  const choices = approvalChoices(msg);
  const tool = str(msg.tool);
  const detail = shortDetail(msg);
  const el = newCard(`approval${plain ? ' plain' : ''}`, msg.id);

  const head = h('div', { class: 'card-head' }, h('span', { class: 'card-icon' }, icon(kind.icon)), h('b', {}, kind.title));
  if (isFileTool(tool) && str(msg.detail)) head.append(h('span', { class: 'card-path', title: str(msg.detail) }, str(msg.detail)));
  el.append(head);
  const body = bodyOf(msg);
  // A command is shown whole, never folded: blank lines or spaces must not hide its tail.
  if (body && tool === 'run_command') el.append(h('div', { class: 'card-body full' }, body));
  else if (body) el.append(...foldable(body));
  if (kind.question) el.append(h('div', { class: 'card-q' }, kind.question));
  const rows = choices.map((c, i) => choiceRow(c, i, !plain && c.id === 'deny'));
  el.append(h('div', { class: 'choices', role: 'listbox' }, rows));
  const reason = h('input', { type: 'text', class: 'refusal', hidden: true,
    placeholder: 'Что сделать иначе? Enter — отправить, Esc — просто отказать' });
  el.append(reason, verdictLine());

  let selected = 0;
  const select = (index) => {
    selected = index;
    rows.forEach((row, i) => row.classList.toggle('sel', i === index));
  };
  select(0);

  const finish = (accepted, text) => {
    settle(el, ...verdictNodes(accepted, text, detail));
    if (!plain) resumeHeldStep(tool, accepted);
  };

  const refuse = (why) => {
    if (!isWaiting(el)) return;
    reply(el, 'deny', why ? { feedback: why } : {});
    finish(false, refusalVerdict(why));
  };

  const pick = (index) => {
    if (!isWaiting(el)) return;
    select(index);
    const outcome = pickOutcome(plain, choices[index]);
    if (outcome.reason) {
      reason.hidden = false;
      reason.focus({ preventScroll: true });
      scrollBottom(true);
      return;
    }
    reply(el, choices[index].id);
    finish(outcome.accepted, outcome.text);
  };

  rows.forEach((row, i) => {
    // Only a pointer that really moves selects: a card that scrolls in under a resting pointer
    // gets a still move from the browser, and must keep its first choice for Enter.
    row.addEventListener('pointermove', (e) => {
      if (isWaiting(el) && (e.movementX || e.movementY)) select(i);
    });
    row.addEventListener('click', () => pick(i));
  });

  reason.addEventListener('keydown', (e) => {
    if (e.isComposing || (e.key !== 'Enter' && e.key !== 'Escape')) return;
    // The refusal ends here: Escape must not go on to refuse another card or stop the agent.
    e.preventDefault();
    e.stopPropagation();
    refuse(e.key === 'Enter' ? reason.value.trim() : '');
  });

  el.addEventListener('keydown', (e) => {
    if (e.target === reason || !isWaiting(el)) return;
    const action = approvalKey(e, choices.length);
    if (!action) return;
    if (action === 'composer') {
      // The character itself lands in the composer, which has the focus by the time it is typed.
      field().focus({ preventScroll: true });
      return;
    }
    e.preventDefault();
    if (action === 'enter') pick(selected);
    else if (action.move) select(wrapIndex(selected + action.move, choices.length));
    else pick(action.pick);
  });

  el.addEventListener('refuse', () => refuse(''));
  return el;
}

export function onApproval(msg) {
  if (str(msg.stage)) setStage(msg.stage, true);
  removeStream();
  clearStart();
  if (findWaiting(msg.id)) return;
  restartClock();
  const el = append(drawCard(msg));
  scrollBottom(true);
  const focus = document.activeElement;
  const free = !focus || focus === document.body || focus === field();
  if (document.hasFocus() && free && readValue() === '') el.focus({ preventScroll: true });
}
