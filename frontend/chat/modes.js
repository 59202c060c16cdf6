// Work mode, permission mode and model choice: what travels with every message. The menus that
// change them are drawn elsewhere; this holds the values and their start-up rules.
export const WORK_MODES = [
  { id: 'agent', icon: '∞', title: 'Агент', desc: 'Правит файлы и выполняет команды по разрешениям' },
  { id: 'debug', icon: '⌖', title: 'Отладка', desc: 'Ищет причину ошибки и чинит точечно' },
  { id: 'ask', icon: '?', title: 'Вопрос', desc: 'Отвечает по коду, ничего не трогает' },
];

export const PERMISSION_MODES = [
  { id: 'default', icon: '?', title: 'Спрашивать', desc: 'Перед каждой правкой и командой спросит' },
  { id: 'acceptEdits', icon: '✎', title: 'Принимать правки', desc: 'Файлы правит сам, команды — с вашего разрешения' },
  { id: 'plan', icon: '☰', title: 'План', desc: 'Только читает и составляет план — без правок' },
];

export const TIERS = [
  { id: 'auto', title: 'Авто', desc: 'Платформа подбирает модель под задачу', badge: '' },
  { id: 'mini', title: 'Быстрая', desc: 'Короткие правки и вопросы', badge: '×1' },
  { id: 'chat', title: 'Умная', desc: 'Повседневная разработка', badge: '×5' },
  { id: 'max', title: 'Максимальная', desc: 'Архитектура и сложный код', badge: '×15' },
];

// A saved "plan" work mode starts as "agent"; a saved "local" model starts as "auto" (the local
// model is a choice for one session).
export function startModes(saved) {
  const mode = WORK_MODES.some((m) => m.id === saved.mode) ? saved.mode : 'agent';
  const power = typeof saved.power === 'string' && saved.power && saved.power !== 'local' ? saved.power : 'auto';
  return { mode, power, powerSaved: typeof saved.power === 'string' && saved.power !== '' };
}

export function nextPermission(current) {
  const i = PERMISSION_MODES.findIndex((m) => m.id === current);
  return PERMISSION_MODES[(i + 1) % PERMISSION_MODES.length].id;
}
