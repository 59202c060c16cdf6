// Decisions of the composer that need no page: delivery while busy, the hint, and the Markdown
// links its value carries.
const ANSWERS_OPENING = 'Ответы на вопросы плана';

// Delivery of a message written while the agent works.
export function deliveryHow(setting, alternate, text) {
  if (String(text).startsWith(ANSWERS_OPENING)) return 'steer';
  const how = setting === 'queue' || setting === 'interrupt' ? setting : 'steer';
  if (!alternate) return how;
  return how === 'queue' ? 'steer' : 'queue';
}

const BUSY_HINTS = {
  queue: 'Работаю · Enter — в очередь, ⌥Enter — дополнить',
  interrupt: 'Работаю · Enter — новая задача, ⌥Enter — в очередь',
  steer: 'Работаю · Enter — дополнить, ⌥Enter — в очередь',
};

export function hintText({ agreementWaits, interrupted, busy, newMessages, kindHint, empty, cmdEnter }) {
  if (agreementWaits) return 'Правка к плану — или «Согласовать и начать»';
  if (interrupted && !busy) return 'Прервано. Что сделать вместо этого?';
  if (busy) return BUSY_HINTS[newMessages] || BUSY_HINTS.steer;
  if (kindHint && empty) return kindHint;
  if (!empty) return 'Что дальше?';
  return cmdEnter ? 'Что сделаем? ⌘Enter — отправить' : 'Что сделаем? / — команды';
}

const LINK = /\[([^\]\n]*)\]\((https?:\/\/[^)\s]+)\)/g;

// Pieces of a composer value: { text } or { text, url } for a Markdown link of the web schemes.
export function valuePieces(value) {
  const out = [];
  let at = 0;
  for (const m of String(value).matchAll(LINK)) {
    if (m.index > at) out.push({ text: value.slice(at, m.index) });
    out.push({ text: m[1], url: m[2] });
    at = m.index + m[0].length;
  }
  if (at < value.length) out.push({ text: value.slice(at) });
  return out;
}

// How a link element of the field reads back into the value.
export function linkValue(text, url) {
  return text === url ? url : `[${text.replace(/[[\]]/g, '')}](${url})`;
}

export const isWebAddress = (text) => /^https?:\/\/\S+$/.test(text);
