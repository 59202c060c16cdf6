// The Keys view's rules without the page: chips of a row, its actions, what its value column
// shows, and the texts of its messages. node --test loads this file.

export const REVEAL_MS = 20000;
export const NO_PROJECT_TEXT = 'Выберите проект слева — здесь появятся его ключи и переменные.';
export const NO_KEYS_LINES = [
  'У проекта пока нет ключей.',
  'Агент спросит их сам, когда понадобятся, или добавьте здесь кнопкой «Добавить ключ».',
];
export const COPY_FAILED = 'Не получилось скопировать — покажите значение и выделите его вручную.';

export const missingValueText = (name) => `Значения «${name}» нигде нет: ни в файлах проекта, ни в связке ключей.`;
export const deleteQuestion = (name) => `Удалить «${name}» из файлов проекта и связки ключей?`;

const STATUS_CHIPS = {
  set: ['задана', 'lime'],
  empty: ['пустая', 'red'],
  missing: ['не задана', 'red'],
  remembered: ['есть только в связке ключей', 'violet'],
};

// [{ text, look }] in the row's order.
export function rowChips(row) {
  const chips = [];
  const status = STATUS_CHIPS[row.status];
  if (status) chips.push({ text: status[0], look: status[1] });
  if (row.required) chips.push({ text: 'нужна проекту', look: 'plain' });
  const files = Array.isArray(row.files) ? row.files.filter((f) => typeof f === 'string') : [];
  let place = '—';
  if (files.length) place = files.join(', ');
  else if (row.remembered) place = 'связка ключей';
  chips.push({ text: place, look: 'plain' });
  if (row.remembered && row.status === 'set') chips.push({ text: 'копия в связке', look: 'violet' });
  return chips;
}

// Which buttons a row has, in order: "restore", "eye", "copy", "edit", "delete".
export function rowActions(row) {
  const actions = [];
  if (row.status === 'remembered') actions.push('restore');
  if (row.status === 'set') actions.push('eye', 'copy');
  actions.push('edit', 'delete');
  return actions;
}

// { text, shown } of the value column: the revealed value or the mask, nothing for keys that
// have no value in the project's files.
export function valueColumn(row, revealed) {
  if (row.status !== 'set' && row.status !== 'empty') return { text: '', shown: false };
  if (typeof revealed === 'string') return { text: revealed, shown: true };
  return { text: typeof row.masked === 'string' ? row.masked : '', shown: false };
}

// What `shell.envSet` carries from the form.
export function setMessage(name, value, file) {
  return {
    type: 'shell.envSet',
    name: String(name).trim().toUpperCase(),
    value: String(value),
    file: file === '.env.local' ? '.env.local' : '.env',
  };
}
