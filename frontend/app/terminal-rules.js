// The terminal pane's rules without the page: emulator settings, tab titles, which tab serves a
// folder, and the bytes of an output record. node --test loads this file.
export const PROJECTS_WAIT_MS = 3000;
export const EXIT_TEXT = '\r\n[процесс завершён]\r\n';

export const TERM_OPTIONS = {
  fontFamily: "ui-monospace, 'SF Mono', Menlo, monospace",
  fontSize: 12.5,
  lineHeight: 1.25,
  cursorBlink: true,
  allowProposedApi: false,
  theme: {
    background: '#0F0F11',
    foreground: '#ECECEF',
    cursor: '#DDF160',
    selectionBackground: '#9F8BE755',
    black: '#17171A',
    brightBlack: '#4A4A54',
    green: '#B8D44A',
    brightGreen: '#DDF160',
    magenta: '#9F8BE7',
    brightMagenta: '#C4B5FD',
  },
};

// The server log's display: read-only, no blinking, bare line feeds start new lines, and the
// cursor the colour of the background.
export const SERVER_TERM_OPTIONS = {
  ...TERM_OPTIONS,
  cursorBlink: false,
  disableStdin: true,
  convertEol: true,
  scrollback: 5000,
  theme: { ...TERM_OPTIONS.theme, cursor: TERM_OPTIONS.theme.background },
};

// The server tab's title and bar from the last shell.serverInfo.
export function serverBar(info) {
  const port = info && Number.isInteger(info.port) && info.port > 0 ? info.port : 0;
  const running = Boolean(info && info.running === true);
  const pid = info && Number.isInteger(info.pid) && info.pid > 0 ? ` · PID ${info.pid}` : '';
  return {
    title: port ? `Сервер :${port}` : 'Сервер',
    running,
    status: running ? `Сервер предпросмотра · порт ${port}${pid}` : 'Сервер остановлен',
  };
}

// The last segment of a folder path; the root keeps its own name.
export function folderName(cwd) {
  const trimmed = String(cwd).replace(/\/+$/, '');
  if (trimmed === '') return cwd === '' ? '' : '/';
  return trimmed.slice(trimmed.lastIndexOf('/') + 1);
}

// "site", then "site 2", "site 3" for more terminals in the same folder; "Терминал" for the home
// folder. Counted when the tab is made.
export function termTitle(cwd, tabs) {
  const name = cwd === '' ? 'Терминал' : folderName(cwd);
  const n = tabs.filter((t) => !t.server && t.cwd === cwd).length;
  return n > 0 ? `${name} ${n + 1}` : name;
}

// The first terminal tab (never the server log) opened in this folder.
export function tabFor(tabs, cwd) {
  return tabs.find((t) => !t.server && t.cwd === cwd) || null;
}

// The terminal tab a record is for: ids are positive, 0 means not open yet, and the server log's
// -1 never comes from the native layer.
export function tabById(tabs, id) {
  if (typeof id !== 'number' || !(id > 0)) return null;
  return tabs.find((t) => !t.server && t.id === id) || null;
}

// Standard Base64 to bytes; null when the text is not Base64. The bytes go to the emulator as
// they are, so a character split between two records is joined there.
export function decodeBase64(data) {
  if (typeof data !== 'string') return null;
  let binary;
  try {
    binary = atob(data);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
