// The kinds of work a conversation can be about, in tile order. The start screen draws them; the
// composer and the slash commands need their names, colours and hints.
const KINDS = [
  { id: 'site', title: 'Сайт или сервис', short: 'Сайт', heading: ['Сайт', 'или сервис'], colour: '#DDF160', ink: '#0F0F11',
    art: 'sphere', tags: ['Лендинг', 'Магазин', 'Кабинет', 'Оплата', 'SEO'],
    about: 'Агент уточнит задачу, согласует план и стиль, соберёт сайт и сам его проверит. Предпросмотр — справа.',
    hint: 'Опишите проект: что за бизнес, для кого, какие страницы', options: [],
    examples: ['Лендинг кофейни в Казани: меню с ценами, бронь столика, карта',
      'Магазин цветов с корзиной и оплатой через ЮKassa',
      'Сайт школы английского с расписанием и записью на пробный урок'] },
  { id: 'design', title: 'Дизайн', heading: ['Дизайн'], colour: '#9F8BE7', ink: '#FFFFFF', art: 'lattice',
    tags: ['Макет', 'Стиль', 'Figma'],
    about: 'Фирменный стиль и макеты страниц — по описанию, скриншотам или из Figma. Сначала согласуем вид, потом вёрстка.',
    hint: 'Ссылка на Figma, скриншоты или описание стиля', options: [],
    examples: ['Фирменный стиль пекарни: цвета, шрифты, кнопки, карточки', 'Три варианта главной страницы для студии йоги',
      'Сверстай главную по макету из Figma — пришлю ссылку'] },
  { id: 'deck', title: 'Презентация', short: 'Слайды', heading: ['Презентация'], colour: '#FAF7F6', ink: '#0F0F11',
    art: 'slides', tags: ['Claude', 'GPT', 'Исследование'],
    about: 'Структура, тексты, графики и картинки. Слайды откроются справа и скачиваются в PDF.',
    examples: ['Инвестиционная презентация сети кофеен: рынок, модель, команда, финансы', 'Итоги квартала для совета директоров',
      'Обучение новых сотрудников: продукт, клиенты, процессы'],
    hint: 'О чём презентация, для кого и с какой целью',
    options: [
      { id: 'model', label: 'Модель', values: [['claude', 'Claude Opus'], ['sol', 'GPT-6.1 Sol']] },
      { id: 'depth', label: 'Подготовка', values: [['fast', 'Быстро'], ['research', 'С исследованием']] },
      { id: 'slides', label: 'Слайдов', values: [['8', '8'], ['12', '12'], ['20', '20']] },
    ] },
  { id: 'image', title: 'Картинка', heading: ['Картинка'], colour: '#CACACA', ink: '#0F0F11', art: 'picture',
    tags: ['Для сайта', 'Для слайдов', 'Иконки'],
    about: 'Сохранится в проект — поставить её на сайт можно одной кнопкой.',
    examples: ['Главный кадр для кофейни: зал утром, тёплый свет, без людей', 'Набор иконок услуг в одном стиле',
      'Букет пионов на светлом фоне — фото для каталога'],
    hint: 'Что на картинке: сюжет, настроение, где будет стоять',
    options: [
      { id: 'ratio', label: 'Формат', values: [['16:9', '16:9'], ['1:1', '1:1'], ['4:3', '4:3'], ['9:16', '9:16']] },
      { id: 'style', label: 'Стиль', values: [['photo', 'Фото'], ['illustration', 'Иллюстрация'], ['3d', '3D'], ['icon', 'Иконки']] },
      { id: 'quality', label: 'Качество', values: [['fast', 'Быстро'], ['best', 'Лучшее']] },
    ] },
  { id: 'audit', title: 'Проверка сайта', heading: ['Проверка', 'сайта'], colour: '#000000', ink: '#FFFFFF', art: 'shield',
    tags: ['Безопасность', 'Скорость', 'SEO'],
    about: 'Безопасность, скорость, SEO и доступность — отчёт по важности, правки после вашего согласия.',
    examples: ['Проверь сайт перед запуском', 'Почему главная медленно открывается на телефоне',
      'Подготовь сайт к продвижению в Яндексе'],
    hint: 'Что проверить: весь сайт или отдельные страницы',
    options: [{ id: 'focus', label: 'Фокус', values: [['all', 'Всё сразу'], ['security', 'Безопасность'], ['speed', 'Скорость'], ['seo', 'SEO']] }] },
];

export const KIND_IDS = KINDS.map((k) => k.id);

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
