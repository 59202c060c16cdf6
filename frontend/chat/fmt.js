// Numbers and times as the chat view writes them.
const MONTHS = ['января', 'февраля', 'марта', 'апреля', 'мая', 'июня', 'июля', 'августа', 'сентября',
  'октября', 'ноября', 'декабря'];

// Elapsed time of the status line: "59 с", "1 мин 1 с".
export function elapsed(ms) {
  const s = Math.round(Math.max(0, ms) / 1000);
  return s >= 60 ? `${Math.floor(s / 60)} мин ${s % 60} с` : `${s} с`;
}

export function compactCount(n) {
  if (n >= 1e6) return `${(n / 1e6).toFixed(1)}M`;
  if (n >= 1000) return `${(n / 1000).toFixed(1)}k`;
  return String(n);
}

export const oneDecimal = (secs) => (Math.round(secs * 10) / 10).toFixed(1);

// The time under an answer in words, relative to now.
export function ago(iso, now = Date.now()) {
  const t = typeof iso === 'string' || typeof iso === 'number' ? new Date(iso).getTime() : NaN;
  if (!Number.isFinite(t)) return '';
  const minutes = (now - t) / 60000;
  if (minutes < 1) return 'только что';
  if (minutes < 60) return `${Math.floor(minutes)} мин назад`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours} ч назад`;
  const days = Math.round(hours / 24);
  if (days === 1) return 'вчера';
  if (days < 7) return `${days} дн назад`;
  const d = new Date(t);
  return `${d.getDate()} ${MONTHS[d.getMonth()]}`;
}

// Age groups of the sessions list.
export function ageGroup(iso, now = Date.now()) {
  const t = new Date(iso).getTime();
  const days = Number.isFinite(t) ? (now - t) / 86400000 : Infinity;
  if (days < 1) return 'Сегодня';
  if (days < 7) return 'Последние 7 дней';
  if (days < 30) return 'Последние 30 дней';
  return 'Раньше';
}
