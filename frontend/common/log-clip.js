// What the pages write to the host log: one line of at most 2000 UTF-16 units. No DOM: node --test
// loads this file.
export const LOG_LIMIT = 2000;

// Cuts to at most `max` UTF-16 units without leaving half of a surrogate pair at the end, which
// would turn into a replacement character on its way to the host.
export function clipText(value, max) {
  const text = String(value);
  if (text.length <= max) return text;
  let end = max;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

export const logLine = (text) => clipText(text, LOG_LIMIT);
