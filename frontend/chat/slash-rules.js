// Slash commands of the composer and which of them a query matches.
const COMMANDS = [
  { word: 'сайт', aliases: ['site'], kind: 'site', about: 'Новый сайт или сервис' },
  { word: 'дизайн', aliases: ['design'], kind: 'design', about: 'Стиль и макеты — по описанию или из Figma' },
  { word: 'презентация', aliases: ['deck', 'slides'], kind: 'deck', about: 'Слайды — Claude или GPT-6.1 Sol, быстро или с исследованием' },
  { word: 'картинка', aliases: ['image', 'img'], kind: 'image', about: 'Изображение для сайта или слайдов' },
  { word: 'проверка', aliases: ['audit'], kind: 'audit', about: 'Безопасность, скорость, SEO' },
  { word: 'план', aliases: ['plan'], mode: 'plan', about: 'Только план, без правок' },
  { word: 'вопрос', aliases: ['ask'], mode: 'ask', about: 'Ответ по проекту, ничего не меняет' },
  { word: 'отладка', aliases: ['debug'], mode: 'debug', about: 'Найти причину ошибки и починить' },
  { word: 'агент', aliases: ['agent'], mode: 'agent', about: 'Обычная работа с файлами и командами' },
  { word: 'предпросмотр', aliases: ['preview'], send: 'preview', about: 'Запустить проект и открыть предпросмотр' },
  { word: 'коннекторы', aliases: ['connectors', 'mcp', 'figma'], send: 'connectors', about: 'Figma и другие сервисы для агента' },
  { word: 'новая', aliases: ['new'], send: 'newTab', about: 'Новая беседа' },
];

// The query of a composer value, or null when the value is not a slash query.
export function slashQuery(value) {
  return /^\/[^\s]*$/.test(value) ? value.slice(1).toLowerCase() : null;
}

// `offered`: kind ids the application offers (null: all); `kind`: the chosen kind or null.
export function matchCommands(query, { kind = null, offered = null } = {}) {
  return COMMANDS.filter((c) => {
    if (c.mode && kind && kind !== 'site') return false;
    if (c.kind && offered && !offered.includes(c.kind)) return false;
    return !query || c.word.includes(query) || c.aliases.some((a) => a.startsWith(query));
  });
}
