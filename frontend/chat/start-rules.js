// What the start screen shows, without the DOM: which tiles and lessons, how the tiles lie, the
// greeting and the web-import code.
import { KIND_IDS } from './kinds.js';

// Where conversations begun on the web are continued from; shown in the web-import texts.
export const WEB_SITE = 'zorevo.ri';

export const LESSONS = [
  { id: 'task', title: 'Как поставить задачу', kind: 'site',
    text: 'Пишите так, как объясняли бы подрядчику: **что за проект**, **для кого** и **что должно получиться**. Мелочи агент уточнит сам — задаст вопросы и до начала работы покажет план и примерный расход.\n\n**Хорошо:** «Сайт кофейни «Зерно» в Казани: меню с ценами, фото зала, бронь столика, контакты с картой. Тёплые цвета».\n\n**Слишком мало:** «сделай сайт».',
    tryText: 'Сайт кофейни «Зерно» в Казани: меню с ценами, фото зала, бронь столика, контакты с картой. Тёплые цвета.' },
  { id: 'edit', title: 'Как просить правки',
    text: 'Называйте **место** и **результат**: «на главной кнопка «Записаться» сливается с фоном — сделай её лаймовой и крупнее». Скриншот можно перетащить прямо в поле ввода.\n\nПока агент работает, новое сообщение дополнит текущую задачу; **⌥Enter** поставит его в очередь.' },
  { id: 'deck', title: 'Презентация за 5 минут', kind: 'deck',
    text: 'Выберите плитку **Презентация**: модель — Claude или GPT-6.1 Sol, подготовка — быстро или с исследованием источников. Опишите тему, аудиторию и цель — слайды откроются справа, их можно поправить словами и скачать в PDF.',
    tryText: 'Презентация для инвестора: сеть кофеен в Казани, 3 точки, планируем ещё 5. Рынок, модель, команда, финансы.' },
  { id: 'slash', title: 'Команды через /',
    text: 'Наберите **/** в поле ввода — появится список: /презентация, /картинка, /план, /вопрос, /предпросмотр и другие. Стрелки выбирают, Enter применяет.' },
];

// The kinds to show as tiles, in tile order; none offered means all.
export function offeredKinds(offered) {
  return Array.isArray(offered) ? KIND_IDS.filter((id) => offered.includes(id)) : KIND_IDS.slice();
}

export const lessonsFor = (kinds) => LESSONS.filter((l) => !l.kind || kinds.includes(l.kind));

// The grid: its columns and whether the first tile spans two rows.
export function tileLayout(count) {
  if (count <= 1) return { columns: '1fr', big: false };
  if (count === 2) return { columns: '1.25fr 1fr', big: false };
  return { columns: '1.25fr 1fr 1fr', big: count > 3 };
}

export const greeting = (name) =>
  (typeof name === 'string' && name.trim() ? `Что создаём, ${name.trim()}?` : 'Что создаём сегодня?');

// A code from the web site: six Latin letters or digits once everything else is taken out.
export const validImportCode = (text) => String(text ?? '').replace(/[^A-Za-z0-9]/g, '').length === 6;
