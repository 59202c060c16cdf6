// The window's small dialogs without the page: support topics and mail, the rating form, the
// project-deletion list and the key names. No DOM: node --test loads this file.
import { pluralForm } from '../common/plural.js';
import { grouped } from './account-rules.js';

const str = (v) => (typeof v === 'string' ? v : '');

// --- Support ---

export const SUPPORT_KINDS = {
  bugs: {
    title: 'Нашёл баг',
    sub: 'что-то работает не так',
    label: 'Что произошло? Что делали и что ожидали?',
    placeholder: 'Например: нажал «Опубликовать», через минуту появилась ошибка «сборка не прошла», хотя в предпросмотре всё работало',
    prefix: 'Баг: ',
  },
  ideas: {
    title: 'Идея или улучшение',
    sub: 'чего не хватает',
    label: 'Чего не хватает? Как бы вы это использовали?',
    placeholder: 'Например: хочу выгружать проект в архив одной кнопкой, чтобы отдать разработчику заказчика',
    prefix: 'Идея: ',
  },
  questions: {
    title: 'Вопрос',
    sub: 'как сделать, где найти',
    label: 'Ваш вопрос',
    placeholder: 'Например: как подключить свой домен к опубликованному сайту?',
    prefix: '',
  },
};

export function infoLine(info, attach) {
  if (!attach || !info || !str(info.version) || !str(info.os)) return '';
  return `Zorevo RI ${info.version} · ${info.os}`;
}

export function topicTitle(kind, text) {
  const first = str(text).trim().split('\n')[0].replace(/\s+/g, ' ').slice(0, 90);
  return `${SUPPORT_KINDS[kind].prefix}${first}`.trim();
}

export function topicBody(kind, text, info) {
  const lines = [str(text).trim()];
  if (kind === 'bugs') lines.push('', '**Что делал:** ', '**Что ожидал:** ', '**Что произошло:** ');
  if (info) lines.push('', '---', info);
  return lines.join('\n');
}

const FORUM_LIMIT = 4000;

// The forum's new-topic path; a long body is cut by a fifth at a time until the path fits.
export function forumPath(kind, title, body) {
  const path = (b) => `/new-topic?${new URLSearchParams({ category: kind, title, body: b })}`;
  let b = body;
  while (path(b).length > FORUM_LIMIT && b.length >= 200) b = `${b.slice(0, Math.floor(b.length * 0.8))}…`;
  return path(b);
}

export function supportMail(address, title, body) {
  const subject = title || 'Обращение в поддержку Zorevo RI';
  return `mailto:${address}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

// --- Rating ---

export const RATE_KINDS = {
  rating: { label: 'Отзыв', placeholder: 'Что понравилось, чего не хватает?', forum: 'ideas' },
  idea: { label: 'Идея', placeholder: 'Какой возможности не хватает и как она поможет?', forum: 'ideas' },
  bug: { label: 'Баг', placeholder: 'Что делали, что ожидали и что получилось?', forum: 'bugs' },
  question: { label: 'Вопрос', placeholder: 'О чём хотите спросить?', forum: 'questions' },
};

export const STARS = [
  ['Плохо', '1 из 5 — плохо'],
  ['Так себе', '2 из 5'],
  ['Нормально', '3 из 5'],
  ['Хорошо', '4 из 5'],
  ['Отлично', '5 из 5 — отлично'],
];

export const nextScore = (score, clicked) => (clicked === score ? 0 : clicked);

export const canSendRating = ({ busy, signedIn, score, text }) =>
  !busy && signedIn && (score > 0 || str(text).trim() !== '');

export function ratingReport({ kind, score, text, info }) {
  const report = { type: 'report.send', kind };
  if (score > 0) report.score = score;
  report.text = str(text).trim();
  if (info && str(info.version)) report.version = info.version;
  if (info && str(info.os)) report.os = info.os;
  return report;
}

export function ratingForumPath(kind, text) {
  const params = { category: RATE_KINDS[kind].forum };
  if (str(text).trim()) params.body = str(text).slice(0, 2500);
  return `/new-topic?${new URLSearchParams(params)}`;
}

export const ratingThanks = (kind) => (kind === 'rating'
  ? 'Спасибо! Оценку видит вся команда — по ней решаем, что улучшать первым.'
  : 'Спасибо! Прочитаем и ответим. Идеи и баги на форуме видят все — там за них можно голосовать.');

// --- Project deletion ---

// Powers of 1000: "1,5 ГБ", "250 МБ", "3 КБ".
export function sizeText(bytes) {
  const n = Math.max(0, Number(bytes) || 0);
  if (n >= 1e9) return `${(n / 1e9).toFixed(1).replace('.', ',')} ГБ`;
  if (n >= 1e6) return `${Math.round(n / 1e6)} МБ`;
  return `${Math.max(1, Math.round(n / 1e3))} КБ`;
}

const bare = (url) => str(url).replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').replace(/\/+$/, '');

// Each line of the list: { text, trash } (trash: to the Trash, else gone for good).
export function deleteItems(plan) {
  const files = Number(plan.files) || 0;
  const items = [{
    text: `Папка проекта: ${plan.more ? 'больше ' : ''}${grouped(files)} ${pluralForm(files, ['файл', 'файла', 'файлов'])}, ${sizeText(plan.bytes)}`,
    trash: true,
  }];
  const gone = (text) => items.push({ text, trash: false });
  if (Number(plan.chats)) gone(`Беседы с агентом: ${plan.chats}`);
  if (Array.isArray(plan.keys) && plan.keys.length) gone(`Ключи проекта в связке ключей: ${plan.keys.join(', ')}`);
  if (plan.site && str(plan.site.url)) gone(`Сайт ${bare(plan.site.url)} — снимется с публикации`);
  if (plan.platform) gone('База данных со всеми данными и хранилище кода на платформе');
  if (plan.history) gone('История версий на сервере Zezodo');
  if (plan.memory) gone('Память проекта в облаке: правила, решения, дизайн');
  return items;
}

export function keepLine(own) {
  if (!str(own)) return '';
  const address = str(own).replace(/^https:\/\//, '').replace(/^[^@/]*@/, '');
  return `Репозиторий ${address} останется — он ваш, удалите его там, если нужно.`;
}

export const canDelete = (plan, typed) => Boolean(plan && !str(plan.blocked) && str(typed).trim() === plan.name);

// --- Keys found in a message ---

export const keyName = (text) => str(text).toUpperCase().replace(/[^A-Z0-9_]/g, '_');
