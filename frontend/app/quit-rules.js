// What the quit dialog lists from the host's close warning. No DOM: node --test loads this file.

// The host writes the work under way as lines that begin with "•"; the dialog's introduction and
// question are its own. A warning without such lines is shown whole, as one item; a blank warning
// lists nothing rather than an empty row.
export function quitItems(text) {
  const warning = typeof text === 'string' ? text : '';
  const items = warning.split('\n')
    .map((line) => line.trim())
    .filter((line) => line.startsWith('•'))
    .map((line) => line.replace(/^•\s*/, ''));
  if (items.length) return items;
  return warning.trim() ? [warning.trim()] : [];
}
