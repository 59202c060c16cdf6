// Adding a message to the feed: answers, the user's messages, notes, errors, refusals and any
// other kind the host sends, which shows as plain text.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { append, clearStart } from './feed.js';
import { addSystemNote } from './groups.js';
import { isSystemNote } from './tools.js';
import { renderAnswer } from './answer.js';
import { renderUser } from './user-msg.js';
import { actionsRow } from './actions-row.js';
import { filesCard } from './files-card.js';
import { scrollBottom } from './scroll.js';
import { showWaiting } from './waiting.js';
import { currentModes } from './controls.js';
import { STOPPED_TEXT } from './dispatch-rules.js';

const DENIED = {
  run_command: 'команда не выполнена', write_file: 'файл не создан', edit_file: 'файл не изменён',
  read_file: 'файл не прочитан', fetch_url: 'страница не открыта',
};

function deniedText(text) {
  if (text === STOPPED_TEXT) return text;
  return `Отклонено — ${DENIED[text] || `действие «${text}» не выполнено`}`;
}

const CAN_CONTINUE = {
  error: /Остановился на \d+ шагах/,
  final: /Остановился по лимиту шагов|Остановился после \d+ шагов/,
};

function continueButton() {
  const button = h('button', { type: 'button', class: 'lime continue' }, 'Продолжить');
  button.addEventListener('click', () => {
    button.disabled = true;
    send('send', { text: 'Продолжай с того места, где остановился.', ...currentModes(), how: 'queue' });
  });
  return [h('br'), button];
}

// A model that failed or answered nothing: the same task, sent again as the user wrote it.
function retryButton(task) {
  const button = h('button', { type: 'button', class: 'lime retry' }, 'Повторить');
  button.addEventListener('click', () => {
    button.disabled = true;
    send('send', { text: task, ...currentModes(), how: 'queue' });
  });
  return [h('br'), button];
}

const kindClass = (kind) => `k-${kind.replace(/[^\w-]/g, '_')}`;

export function addMessage(kind, rawText, ts, fields = {}) {
  const text = typeof rawText === 'string' ? rawText : rawText === undefined || rawText === null ? '' : String(rawText);
  clearStart();
  if (kind === 'thought' && isSystemNote(text)) {
    addSystemNote(text);
    return;
  }
  const el = h('div', { class: `msg ${kindClass(kind)}` });
  if (kind === 'final' || kind === 'thought') renderAnswer(el, text);
  else if (kind === 'user') renderUser(el, text, fields);
  else el.append(kind === 'denied' ? deniedText(text) : text);
  if (CAN_CONTINUE[kind]?.test(text)) el.append(...continueButton());
  else if (kind === 'error' && fields.retry && S.task) el.append(...retryButton(S.task));
  if (kind === 'user') {
    S.task = text;
    S.changed.clear();
  }
  append(el);
  if (kind === 'final') {
    const files = [...S.changed];
    append(actionsRow(text, ts, files));
    if (files.length) append(filesCard(S.changed, ts, S.task));
    S.changed = new Map();
  }
  scrollBottom(kind === 'user');
  if (S.busy && (kind === 'user' || kind === 'note' || kind === 'denied')) showWaiting();
}
