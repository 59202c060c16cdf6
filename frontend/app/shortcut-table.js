// The window's own shortcuts and how shortcut labels read on each platform. No DOM: node --test
// loads this file.

// Tried top to bottom; the Russian letters sit on the same physical keys as the Latin ones.
export const KEY_TABLE = [
  { keys: ['b', 'и'], action: 'toggle_side' },
  { keys: ['\\'], action: 'toggle_pane' },
  { keys: ['1'], action: 'view_preview' },
  { keys: ['2'], action: 'view_code' },
  { keys: ['j', 'о'], action: 'view_terminal' },
  { keys: ['n'], shift: true, action: 'new_project' },
  { keys: ['n', 'т'], action: 'new_chat' },
  { keys: ['/'], action: 'shortcuts' },
  { keys: [',', 'б'], action: 'settings' },
];

// The action name for a key event, or null. Either ⌘ or Ctrl counts on every platform.
export function shortcutAction(event) {
  if (!event || !(event.metaKey || event.ctrlKey) || typeof event.key !== 'string') return null;
  const key = event.key.toLowerCase();
  const row = KEY_TABLE.find((r) => r.keys.includes(key) && (!r.shift || event.shiftKey));
  return row ? row.action : null;
}

export function isMacPlatform(platform) {
  return /Mac|iPhone|iPad/.test(String(platform || ''));
}

export function modLabel(isMac) {
  return isMac ? '⌘' : 'Ctrl+';
}

// "M+Shift+N" → "⌘⇧N" on a Mac, "Ctrl+Shift+N" elsewhere.
export function keyLabel(k, isMac) {
  return String(k)
    .split('M+').join(modLabel(isMac))
    .split('Shift+').join(isMac ? '⇧' : 'Shift+');
}

// Texts are written with the Mac's words and key signs; elsewhere they read as that system names
// them: "Предпросмотр (⌘1)" → "Предпросмотр (Ctrl+1)", "⌥Enter" → "Alt+Enter", "⌫" → "Delete",
// "Показать в Finder" → "Показать в папке".
const ELSEWHERE = [
  ['⌘', 'Ctrl+'],
  ['⌥', 'Alt+'],
  ['⇧', 'Shift+'],
  ['⌫', 'Delete'],
  ['в Finder', 'в папке'],
  ['Finder', 'файловый менеджер'],
];

export function platformLabel(text, isMac) {
  let out = String(text);
  if (isMac) return out;
  for (const [mac, here] of ELSEWHERE) out = out.split(mac).join(here);
  return out;
}
