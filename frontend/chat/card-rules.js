// What the cards that wait for the user say and which answer each gesture gives, without the
// page: the permission card's kind, choices and verdicts, its keys, the question card's heading
// and answers, and the task list's summary.
const str = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

const FILE_TOOLS = new Set(['write_file', 'edit_file']);
export const isFileTool = (tool) => FILE_TOOLS.has(tool);

const BY_TOOL = {
  run_command: { icon: 'terminal', title: 'Команда в терминале', question: 'Выполнить эту команду?' },
  write_file: { icon: 'pencil', title: 'Новый файл', question: 'Записать этот файл?' },
  edit_file: { icon: 'pencil', title: 'Правка файла', question: 'Внести эту правку?' },
  fetch_url: { icon: 'globe', title: 'Запрос в сеть', question: 'Открыть этот адрес?' },
};

// Icon, title and question line of a permission card; the question is '' when there is none.
export function approvalKind(msg) {
  const head = str(msg.head);
  if (msg.plain === true) return { icon: 'plug', title: head || 'Вопрос', question: '' };
  if (str(msg.action).includes('вне проекта')) {
    return { icon: 'folder', title: head || 'Чтение вне проекта', question: 'Разрешить чтение?' };
  }
  const known = BY_TOOL[str(msg.tool)];
  // The host names what a file write does ("Перезапись файла", "Файл не изменится").
  if (known) return { ...known, title: head || known.title };
  return { icon: 'plug', title: head || `Агент просит: ${str(msg.action) || 'разрешение'}`, question: 'Разрешить?' };
}

// The rows of a permission card: the host's own choices, or allow / allow until the end / deny.
export function approvalChoices(msg) {
  if (Array.isArray(msg.choices) && msg.choices.length) {
    return msg.choices
      .filter((c) => c && typeof c === 'object')
      .map((c) => ({ id: str(c.id), label: str(c.label), primary: c.primary === true, hint: str(c.hint) }));
  }
  const rows = [{ id: 'allow', label: str(msg.yes) || 'Да', primary: true, hint: '' }];
  if (msg.plain !== true) rows.push({ id: 'allowRun', label: 'Да, и не спрашивать до конца задачи', primary: false, hint: '' });
  rows.push({ id: 'deny', label: str(msg.no) || 'Нет', primary: false, hint: '' });
  return rows;
}

// The short detail that follows the verdict: the path of a file tool, else the first line of the
// detail cut to 90 characters; nothing on a plain card.
export function shortDetail(msg) {
  if (msg.plain === true) return '';
  const detail = str(msg.detail);
  if (isFileTool(str(msg.tool))) return detail;
  return detail.split('\n')[0].slice(0, 90);
}

// What picking a choice does: 'reason' opens the refusal field; otherwise the verdict to settle
// with ({ accepted, text }).
export function pickOutcome(plain, choice) {
  if (choice.id === 'deny' && !plain) return { reason: true };
  if (plain) return { accepted: choice.id !== 'deny' && choice.id !== 'later', text: choice.label };
  if (choice.id === 'later') return { accepted: false, text: choice.label };
  if (choice.primary) return { accepted: true, text: 'Разрешено' };
  if (choice.id === 'allowRun') return { accepted: true, text: 'Разрешено до конца задачи' };
  const label = choice.label.replace(/^Да, и не спрашивать /, 'больше не спрашиваю ').replace(/ в этом проекте$/, '');
  return { accepted: true, text: `Разрешено · ${label}` };
}

export const refusalVerdict = (reason) => (reason ? `Отклонено: ${reason}` : 'Отклонено');

// A key pressed on a waiting permission card (outside its refusal field): { pick: index },
// { move: ±1 }, 'enter', 'composer' (typing goes on in the composer) or null (left alone).
export function approvalKey({ key, metaKey, ctrlKey, altKey, isComposing }, count) {
  if (isComposing || metaKey || ctrlKey || altKey) return null;
  if (/^[1-9]$/.test(key) && Number(key) <= count) return { pick: Number(key) - 1 };
  if (key === 'ArrowDown') return { move: 1 };
  if (key === 'ArrowUp') return { move: -1 };
  if (key === 'Enter') return 'enter';
  if ([...key].length === 1 && key !== ' ') return 'composer';
  return null;
}

export const wrapIndex = (index, count) => ((index % count) + count) % count;

// The keys 1 to 4 pick an option of a question card.
export function askKey({ key, metaKey, ctrlKey, altKey, isComposing }, count) {
  if (isComposing || metaKey || ctrlKey || altKey) return null;
  const n = /^[1-4]$/.test(key) ? Number(key) : 0;
  return n && n <= count ? n - 1 : null;
}

// "Раздел: Вопрос? (1/2)"
export function askHeading(question, index, count) {
  const header = str(question?.header);
  const counter = count > 1 ? ` (${index + 1}/${count})` : '';
  return `${header ? `${header}: ` : ''}${str(question?.question)}${counter}`;
}

export const answerKey = (question, index) => str(question?.id) || `q${index}`;

export function answersVerdict(answers) {
  const values = Object.values(answers);
  return values.length ? values.join(', ') : 'отвечено';
}

export const PLAN_CHOICES = [
  { id: 'auto', label: 'Выполнять, принимая правки', lime: true },
  { id: 'ask', label: 'Выполнять, спрашивая' },
  { id: 'revise', label: 'Доработать' },
];

// The stage that follows an answer of the plan-ready card.
export const planStage = (choice) => (choice === 'revise' ? 'Дорабатываю план' : choice === 'deny' ? 'Продолжаю' : 'Выполняю план');

const STATUSES = new Set(['pending', 'in_progress', 'completed']);

export function normalTasks(items) {
  if (!Array.isArray(items)) return [];
  return items
    .filter((t) => t && typeof t === 'object')
    .map((t) => ({
      content: str(t.content),
      activeForm: str(t.activeForm),
      status: STATUSES.has(t.status) ? t.status : 'pending',
    }));
}

// The task list's heading summary and the text of the task under way ('' when none runs).
export function taskSummary(tasks) {
  const done = tasks.filter((t) => t.status === 'completed').length;
  const running = tasks.find((t) => t.status === 'in_progress');
  const now = running ? running.activeForm || running.content : '';
  return { summary: `${done}/${tasks.length}${now ? ` · сейчас: ${now}` : ''}`, now };
}
