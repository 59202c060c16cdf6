// Work mode, permission mode and model choice: what travels with every message. The menus that
// change them are drawn elsewhere; this holds the values and their start-up rules.
export const WORK_MODES = [
  { id: 'agent', icon: '∞', title: 'Агент' },
  { id: 'debug', icon: '⌖', title: 'Отладка' },
  { id: 'ask', icon: '?', title: 'Вопрос' },
];

export const PERMISSION_MODES = [
  { id: 'default', icon: '?', title: 'Спрашивать' },
  { id: 'acceptEdits', icon: '✎', title: 'Принимать правки' },
  { id: 'plan', icon: '☰', title: 'План' },
];

export const TIERS = [
  { id: 'auto', title: 'Авто' },
  { id: 'mini', title: 'Быстрая' },
  { id: 'chat', title: 'Умная' },
  { id: 'max', title: 'Максимальная' },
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
