// Which host messages belong to the window rather than to the chat view. No DOM: node --test
// loads this file.
export const WINDOW_PREFIXES = ['shell.', 'publish.', 'report.', 'support.'];

export function isWindowType(type) {
  return typeof type === 'string' && WINDOW_PREFIXES.some((prefix) => type.startsWith(prefix));
}
