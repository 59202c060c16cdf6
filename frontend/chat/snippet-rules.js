// The status line under a finished shell run.
import { oneDecimal } from './fmt.js';

export function snippetStatus(msg, hasOutput) {
  const ok = msg.code === 0 && !msg.error;
  const duration = typeof msg.secs === 'number' && Number.isFinite(msg.secs) ? ` · ${oneDecimal(msg.secs)} с` : '';
  let text;
  if (msg.error) text = `Не запустилась: ${msg.error}`;
  else if (msg.stopped) text = `Остановлено${duration}`;
  else if (msg.timeout) text = 'Остановлено: дольше 10 минут';
  else if (msg.cut) text = 'Остановлено: вывод больше 512 КБ';
  else text = (ok ? 'Готово' : `Код выхода ${msg.code}`) + duration;
  if (ok && !hasOutput) text += ' · без вывода';
  return { ok, text };
}
