// The kinds of work a conversation can be about. The start screen draws them; the composer and
// the slash commands need their names, colours and hints.
const KINDS = [
  { id: 'site', title: 'Сайт или сервис', short: 'Сайт', colour: '#DDF160',
    hint: 'Опишите проект: что за бизнес, для кого, какие страницы', options: [] },
  { id: 'design', title: 'Дизайн', colour: '#9F8BE7', hint: 'Ссылка на Figma, скриншоты или описание стиля', options: [] },
  { id: 'deck', title: 'Презентация', short: 'Слайды', colour: '#FAF7F6',
    hint: 'О чём презентация, для кого и с какой целью',
    options: [
      { id: 'model', label: 'Модель', values: [['claude', 'Claude Opus'], ['sol', 'GPT-6.1 Sol']] },
      { id: 'depth', label: 'Подготовка', values: [['fast', 'Быстро'], ['research', 'С исследованием']] },
      { id: 'slides', label: 'Слайдов', values: [['8', '8'], ['12', '12'], ['20', '20']] },
    ] },
  { id: 'image', title: 'Картинка', colour: '#CACACA', hint: 'Что на картинке: сюжет, настроение, где будет стоять',
    options: [
      { id: 'ratio', label: 'Формат', values: [['16:9', '16:9'], ['1:1', '1:1'], ['4:3', '4:3'], ['9:16', '9:16']] },
      { id: 'style', label: 'Стиль', values: [['photo', 'Фото'], ['illustration', 'Иллюстрация'], ['3d', '3D'], ['icon', 'Иконки']] },
      { id: 'quality', label: 'Качество', values: [['fast', 'Быстро'], ['best', 'Лучшее']] },
    ] },
  { id: 'audit', title: 'Проверка сайта', colour: '#000000', hint: 'Что проверить: весь сайт или отдельные страницы',
    options: [{ id: 'focus', label: 'Фокус', values: [['all', 'Всё сразу'], ['security', 'Безопасность'], ['speed', 'Скорость'], ['seo', 'SEO']] }] },
];

export const kindById = (id) => KINDS.find((k) => k.id === id) || null;

export function defaultOptions(id) {
  const kind = kindById(id);
  return kind ? Object.fromEntries(kind.options.map((o) => [o.id, o.values[0][0]])) : null;
}

// "Презентация · Claude Opus · Быстро · 8 слайдов"
export function kindSummary(id, opts) {
  const kind = kindById(id);
  if (!kind) return '';
  const parts = [kind.title];
  for (const option of kind.options) {
    const value = opts?.[option.id];
    if (value === undefined || value === 'all') continue;
    const label = option.values.find(([v]) => v === String(value))?.[1] ?? String(value);
    parts.push(option.id === 'slides' ? `${label} слайдов` : label);
  }
  return parts.join(' · ');
}
