// What a tool call looks like in the feed: its icon, which group counter it raises, the status
// text while it runs, and the verbs of its label for each state.
import { esc } from './esc.js';
import { countOf, FORMS } from './plural.js';

const T = (icon, counter, status, verbs) => ({ icon, counter, status, verbs });

const TOOLS = {
  read_file: T('doc', 'read', 'Изучаю проект', ['Читаю', 'Прочитал', 'Не удалось прочитать']),
  list_dir: T('folder', 'read', 'Изучаю проект', ['Смотрю папку', 'Посмотрел папку', 'Не удалось открыть папку']),
  grep_files: T('search', 'read', 'Изучаю проект', ['Ищу', 'Нашёл', 'Не удалось найти']),
  write_file: T('pencil', 'write', 'Правлю файлы', ['Создаю', 'Создал', 'Не удалось создать']),
  edit_file: T('pencil', 'write', 'Правлю файлы', ['Правлю', 'Изменил', 'Не удалось изменить']),
  run_command: T('terminal', 'run', 'Выполняю команду', ['Выполняю', 'Выполнил', 'Не удалось выполнить']),
  create_project: T('plug', 'other', 'Завожу проект на платформе', ['Завожу проект', 'Завёл проект', 'Не удалось завести проект']),
  look_at_page: T('eye', 'look', 'Работаю…', ['Смотрю на страницу', 'Посмотрел на страницу', 'Не удалось посмотреть на страницу']),
  remember: T('plug', 'other', 'Работаю…', ['Запоминаю о клиенте', 'Запомнил о клиенте', 'Не запомнил']),
  fetch_url: T('globe', 'web', 'Работаю…', null),
  ask_user: T('plug', 'other', 'Жду ответа', null),
  todo_write: T('plug', 'other', 'Обновляю задачи', null),
  exit_plan_mode: T('plug', 'other', 'План готов', null),
};

export function toolInfo(name) {
  const tool = String(name ?? '');
  if (TOOLS[tool]) return TOOLS[tool];
  if (tool.includes('screenshot')) return T('eye', 'look', 'Работаю…', null);
  if (tool.startsWith('browser_')) return T('globe', 'other', 'Работаю…', null);
  return T('plug', 'other', 'Работаю…', null);
}

export const statusFor = (tool) => toolInfo(tool).status;

const STATES = { running: 0, done: 1, failed: 2 };
const text = (v) => (v === undefined || v === null ? '' : typeof v === 'string' ? v : JSON.stringify(v));
const bold = (v) => `<b class="sv">${esc(text(v))}</b>`;
const second = (v) => `<div class="step-sub">${esc(text(v))}</div>`;
// A missing value (an older stored step without arguments) leaves the verb alone.
const verbWith = (verb, v) => (text(v) === '' ? verb : `${verb} ${bold(v)}`);

function pathOf(args) {
  if (Array.isArray(args.paths) && args.paths.length) return args.paths.map(text).join(', ');
  return text(args.path);
}

// The label is markup: every argument value is escaped.
export function stepLabel(tool, rawArgs, state) {
  const args = rawArgs && typeof rawArgs === 'object' && !Array.isArray(rawArgs) ? rawArgs : {};
  const info = toolInfo(tool);
  if (!info.verbs) return `Шаг ${bold(tool)}`;
  const verb = info.verbs[STATES[state] ?? 0];
  const path = pathOf(args);
  switch (tool) {
    case 'remember':
      return `${verb}: ${bold(args.fact)}`;
    case 'list_dir':
      return `${verb} ${bold(path || '.')}`;
    case 'grep_files':
      return `${verb} ${bold(args.pattern)}${path ? ` в ${bold(path)}` : ''}`;
    case 'run_command':
      if (text(args.why).trim()) return `${esc(text(args.why))}${second(args.command)}`;
      return verbWith(verb, args.command);
    case 'create_project':
      return `${verb} ${bold(args.name)} на платформе`;
    case 'look_at_page':
      return `${verbWith(verb, args.url)}${args.question ? second(args.question) : ''}`;
    default:
      return verbWith(verb, path);
  }
}

export const emptyCounters = () => ({ read: 0, web: 0, write: 0, run: 0, look: 0, other: 0 });

// Counter, verb while running, verb when done, verb of a failure (after "не удалось: "), forms.
const PARTS = [
  ['read', 'читаю ', 'прочитал ', 'прочитать ', FORMS.file],
  ['web', 'изучаю ', 'изучил ', 'изучить ', FORMS.page],
  ['write', 'меняю ', 'изменил ', 'изменить ', FORMS.file],
  ['run', 'выполняю ', 'выполнил ', 'выполнить ', FORMS.command],
  ['look', 'смотрю на ', 'посмотрел на ', 'посмотреть на ', FORMS.page],
  ['other', '', '', 'выполнить ', FORMS.step],
];

const capital = (s) => s.charAt(0).toUpperCase() + s.slice(1);
const lower = (s) => s.charAt(0).toLowerCase() + s.slice(1);

// The one-line summary of a step group, as in "Прочитал 3 файла · выполнил 2 команды".
// `counters` hold the steps that run or succeeded; `failed` the steps that failed or were
// refused, which are named apart and never counted as done.
export function groupSummary({ counters, failed = emptyCounters(), running, notes, sysNotes, label }) {
  const parts = PARTS.filter(([key]) => counters[key] > 0).map(
    ([key, now, past, , forms]) => (running ? now : past) + countOf(counters[key], forms),
  );
  const failures = PARTS.filter(([key]) => failed[key] > 0).map(([key, , , verb, forms]) => verb + countOf(failed[key], forms));
  if (failures.length) parts.push(`не удалось: ${failures.join(', ')}`);
  let summary = parts.length ? capital(parts.join(' · ')) : '';
  if (!parts.length) summary = notes > 0 ? 'Ход рассуждений' : sysNotes > 0 ? countOf(sysNotes, FORMS.sysNote) : '';
  return label && summary ? `${label} · ${lower(summary)}` : label || summary;
}

const SYSTEM_NOTE_OPENINGS = [
  'Повтор шага', 'Повтор падающего вызова', 'Третий одинаковый вызов', 'Повторяю одни и те же действия',
  'Работа большая — продолжаю сам', 'Скрыл из ответа инструмента', 'Переписка стала длинной',
  'Вызов инструмента пришёл в неверном виде', 'Модель описала действие, но не вызвала инструмент',
  'Агент пообещал действие, но не выполнил его',
];

export const isSystemNote = (text) => SYSTEM_NOTE_OPENINGS.some((o) => String(text ?? '').startsWith(o));
