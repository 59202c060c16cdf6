// What the plan card decides without the page: stages and their marks, tier words, rows of added
// fix subtasks, the texts of a running subtask, and the answers of plan questions.
import { pluralForm } from '../common/plural.js';

export const TIERS = {
  mini: { word: 'Быстрая', dative: 'Быстрой' },
  chat: { word: 'Умная', dative: 'Умной' },
  max: { word: 'Максимальная', dative: 'Максимальной' },
  runner: { word: 'платформа', dative: '' },
};

export const tierWord = (tier) => TIERS[tier]?.word || '';

export const STAGES = [
  ['task', 'Задание', 'Прочитать задачу и понять, зачем она'],
  ['clarify', 'Уточнение', 'Спросить то, без чего результат выйдет не тем'],
  ['plan', 'План', 'Шаги с проверкой у каждого и требования к результату'],
  ['agree', 'Согласование', 'План, стиль, образцы, идеи и прогноз расхода — до первой строки кода'],
  ['build', 'Разработка', 'Делать по согласованному плану'],
  ['test', 'Тестирование', 'Сборка и проверки — компилятор, а не слова модели'],
  ['selfcheck', 'Самопроверка', 'Запустить и открыть: страницы отвечают, вход в админку проходит'],
  ['review', 'Сверка', 'Пройти требования по одному и доделать недоделанное'],
  ['present', 'Презентация', 'Что сделано по каждому требованию, где посмотреть, сколько стоило'],
  ['publish', 'Публикация', 'Если всё прошло — предложить опубликовать'],
].map(([id, label, tip]) => ({ id, label, tip }));

// Marks: 'plain', 'done', 'current', 'skipped'. A skipped stage stays skipped; when it is the
// target itself, the stages after it are plain.
export function stageMarks(marks, target, done = false) {
  const at = STAGES.findIndex((s) => s.id === target);
  if (at < 0) return { ...marks };
  const out = {};
  STAGES.forEach((s, i) => {
    if (marks[s.id] === 'skipped') out[s.id] = 'skipped';
    else if (i < at) out[s.id] = 'done';
    else if (i === at) out[s.id] = done ? 'done' : 'current';
    else out[s.id] = 'plain';
  });
  return out;
}

const KIND_STAGE = { verify: 'test', preview: 'selfcheck', review: 'review', memory: '', ask: '' };
export const stageOfKind = (kind) => (kind in KIND_STAGE ? KIND_STAGE[kind] : 'build');

// The fix subtask the host adds after a failed build: the failed subtask's id + "-fix" + an
// optional number. Returns the fixed id, or '' for any other id.
export function fixedId(id) {
  const m = /^(.*)-fix\d*$/.exec(String(id ?? ''));
  return m && m[1] ? m[1] : '';
}

export const STATUS_ICONS = {
  passed: ['✓', 'ok'], failed: ['✗', 'bad'], running: ['●', 'live'], verifying: ['●', 'live'], escalated: ['●', 'live'],
  skipped: ['–', 'skip'],
};
export const statusIcon = (status) => STATUS_ICONS[status] || ['○', 'wait'];
export const isActive = (status) => status === 'running' || status === 'verifying' || status === 'escalated';
export const isFinished = (status) => status === 'passed' || status === 'failed' || status === 'skipped';

// The status line's text for a running subtask.
export function runningText({ number, total, title, tier }) {
  let text = number ? `${number}/${total} · ` : '';
  text += title;
  if (tierWord(tier)) text += ` · ${tierWord(tier)}`;
  return text;
}

// The note of a repeated attempt, or '' when there is none to give.
export function retryNote(before, now) {
  if (!before || !(Number(now.attempt) > 1)) return '';
  if (before.tier !== now.tier && TIERS[now.tier]?.dative) {
    return `${tierWord(before.tier) || before.tier} не справилась — передаю ${TIERS[now.tier].dative}`;
  }
  if (now.tier !== 'runner' && tierWord(now.tier)) return `${tierWord(now.tier)}: повтор с выводом проверки`;
  return '';
}

export const groupLabel = (number, title) => (number ? `${number}. ${title}` : title);

// Plan questions: the send button's text, the sent text and the closing line.
export function answersButton(filled, count) {
  return filled && filled < count ? `Отправить ${filled} из ${count}` : 'Отправить ответы';
}

const oneLine = (text) => String(text).trim().replace(/\s*[\r\n]+\s*/g, ' ');

// answers: the fields' texts in question order.
export function answersText(planId, answers) {
  const lines = answers.map((a, i) => (a.trim() ? `${i + 1}. ${oneLine(a)}` : '')).filter(Boolean);
  return `Ответы на вопросы плана ${planId}:\n${lines.join('\n')}`;
}

export function answersClosing(busy, filled, count) {
  const head = busy ? 'Ответы ушли в текущую работу' : 'Ответы отправлены — уточняю проект';
  return head + (filled < count ? '; по остальным — как предложено.' : '.');
}

export const questionsHeading = (count) => (count === 1 ? 'Один вопрос о вашем деле' : 'Несколько вопросов о вашем деле');
export const answerPlaceholder = (q) => (q && typeof q.defaultAssumption === 'string' && q.defaultAssumption
  ? `Если не ответите: ${q.defaultAssumption}` : 'Ваш ответ');

export const stepsHeading = (n) => `План работ · ${n} ${pluralForm(n, ['шаг', 'шага', 'шагов'])}`;

// The design tool's web site: an address on it names a mock-up the agent can read only through
// its connector.
export const FIGMA_DOMAIN = 'figma.com';
export const namesFigma = (text) => String(text ?? '').toLowerCase().includes(`${FIGMA_DOMAIN}/`);

// What `agree` carries from the agreement card's choices.
export function agreePayload({ planId, fields, styleId, references, ideas, starterId, backendId }) {
  const answers = {};
  for (const [id, value] of fields) if (String(value).trim()) answers[id] = String(value).trim();
  const out = { planId, answers, references: String(references ?? '').trim(), ideas };
  if (styleId) out.designSystemId = styleId;
  if (starterId) out.starterId = starterId;
  if (backendId) out.backendId = backendId;
  return out;
}

export function agreementDoneText(how) {
  if (how === 'ok') return 'Согласовано — работа идёт';
  if (how === 'revise') return 'Пересобираю план по вашей правке…';
  return 'Не согласовано — работа не начиналась';
}
