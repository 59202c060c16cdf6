// The version history panel's rules without the page: times, badges, change counts, the storage
// line and when the list must be drawn anew. node --test loads this file.

const MONTHS = ['янв', 'фев', 'мар', 'апр', 'мая', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек'];
const two = (n) => String(n).padStart(2, '0');

export const EMPTY_TEXT = 'Сохранений пока нет — первое появится после задачи агента или по кнопке «Сохранить сейчас».';
export const NOTE_TEXT = 'Студия сохраняет версию после каждой задачи агента. Вернуть можно любую — возврат тоже '
  + 'станет сохранением, ничего не потеряется. Ключи (.env) в историю не попадают.';
export const NOTE_MS = 4000;
export const LEAVE_SERVER_TEXT = 'Копия истории на сервере Zezodo будет удалена. На этом компьютере история останется '
  + 'целиком. Продолжить?';

// "14 дек 09:05" in local time; anything that is not a time reads as it came.
export function timeText(at) {
  const date = new Date(at);
  if (at === undefined || at === null || at === '' || Number.isNaN(date.getTime())) return String(at ?? '');
  return `${date.getDate()} ${MONTHS[date.getMonth()]} ${two(date.getHours())}:${two(date.getMinutes())}`;
}

const BADGES = { agent: ['агент', 'agent'], user: ['вы', 'user'], restore: ['возврат', 'restore'] };

// { text, tint } of the author badge; an unknown author shows as it comes.
export function authorBadge(author) {
  const known = Object.prototype.hasOwnProperty.call(BADGES, author) ? BADGES[author] : null;
  return known ? { text: known[0], tint: known[1] } : { text: String(author ?? ''), tint: 'other' };
}

const count = (n) => (Number.isFinite(Number(n)) ? Math.max(0, Math.trunc(Number(n))) : 0);

// The parts of "+12 −3 · 2 ф." with their colours.
export function changeCounts(v) {
  return [
    { text: `+${count(v.added)}`, tint: 'add' },
    { text: ` −${count(v.removed)}`, tint: 'del' },
    { text: ` · ${count(v.files)} ф.`, tint: 'plain' },
  ];
}

export function listSignature(m) {
  const versions = Array.isArray(m.versions) ? m.versions : [];
  return `${m.project || ''}:${m.reason || ''}:${versions.map((v) => v && v.sha).join(',')}`;
}

// "https://user:x@github.com/me/site.git" → "github.com/me/site"
export function repoText(url) {
  let text = String(url || '').replace(/^https:\/\//, '');
  const at = text.indexOf('@');
  const slash = text.indexOf('/');
  if (at >= 0 && (slash < 0 || at < slash)) text = text.slice(at + 1);
  return text.replace(/\.git$/, '');
}

// The storage line: null when it hides, else { text, dot: "ok"|"waiting"|"bad"|"off", retry }.
export function storageLine(m) {
  if (!m || m.reason || !m.project) return null;
  const remote = m.remote && typeof m.remote === 'object' ? m.remote : null;
  const remoteText = remote && typeof remote.text === 'string' ? remote.text : '';
  const at = remote ? timeText(remote.at) : '';
  const line = (text, dot, retry = false) => ({ text, dot, retry });
  const versions = Array.isArray(m.versions) ? m.versions : [];
  if (m.storage === 'local') return line('Только на этом компьютере — никуда не отправляется', 'off');
  if (m.storage === 'own') {
    const repo = repoText(m.remoteUrl);
    if (m.pushing) return line(`Отправляю в ${repo}…`, 'waiting');
    if (remote && remote.state === 'ok') return line(`В вашем репозитории ${repo} · ${at}`, 'ok');
    if (remote) return line(remoteText, 'bad', remote.state === 'error');
    return line(`Ваш репозиторий ${repo}`, 'waiting');
  }
  if (!m.signedIn) {
    return line('Пока только на этом компьютере — войдите, и история будет храниться и на сервере Zezodo', 'off');
  }
  if (m.pushing) return line('Отправляю на сервер Zezodo…', 'waiting');
  if (remote && remote.state === 'local') return line(`Только на этом компьютере: ${remoteText}`, 'off');
  if (remote && (remote.state === 'conflict' || remote.state === 'error')) {
    return line(remoteText, 'bad', remote.state === 'error');
  }
  if (m.unsent) return line('Есть неотправленные версии — отправлю на сервер Zezodo', 'waiting', true);
  if (remote && remote.state === 'ok') return line(`На сервере Zezodo · обновлена ${at}`, 'ok');
  if (versions.length) return line('На сервере Zezodo', 'ok');
  return line('Сохранения будут храниться на сервере Zezodo', 'off');
}

export const FILE_MARKS = {
  A: { sign: '＋ ', title: 'Новый файл' },
  D: { sign: '－ ', title: 'Удалён' },
  M: { sign: '', title: 'Изменён' },
  R: { sign: '', title: 'Изменён' },
};
export const fileMark = (status) => FILE_MARKS[status] || FILE_MARKS.M;

export function restoreQuestion(v) {
  return `Вернуть проект к версии «${v.message || ''}» от ${timeText(v.at)}? Текущее состояние сохранится — к нему `
    + 'тоже можно будет вернуться.';
}

// Leaving the maker's server while signed in with versions there deletes its copy: ask first.
export function asksBeforeStorageChange(m, choice) {
  const from = m && m.storage ? m.storage : 'zezodo';
  return from === 'zezodo' && choice !== 'zezodo' && Boolean(m && m.signedIn)
    && Array.isArray(m.versions) && m.versions.length > 0;
}
