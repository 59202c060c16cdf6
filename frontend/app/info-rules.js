// What the information dialog shows, decided without the page: the about line, the update box,
// the install progress line, when "Что нового" opens by itself. No DOM: node --test loads it.

const SYSTEMS = { darwin: 'macOS', win32: 'Windows', linux: 'Linux' };
const MB = 1024 * 1024;

const given = (v) => v !== undefined && v !== null && v !== '';

export function systemName(platform) {
  return Object.prototype.hasOwnProperty.call(SYSTEMS, platform) ? SYSTEMS[platform] : String(platform);
}

// "Версия 2.0.20 · бета · Linux x86_64".
export function aboutLine({ version = '', platform = '', arch = '' } = {}) {
  let line = `Версия ${version || '—'} · бета`;
  if (platform) {
    line += ` · ${systemName(platform)}`;
    if (arch) line += ` ${arch}`;
  }
  return line;
}

// Whole МБ, rounded, at least 1.
export function sizeLabel(bytes) {
  return `${Math.max(1, Math.round(Number(bytes) / MB))} МБ`;
}

// The download line: a percentage (at most 99 until the install begins) when the total is
// known, else the amount received.
export function downloadLine(received, total) {
  if (Number(total) > 0) return `Скачиваю… ${Math.min(99, Math.round((received / total) * 100))}%`;
  return `Скачиваю… ${sizeLabel(received)}`;
}

// A silent (start-up) answer matters only when there is something to install.
export function acceptsUpdateInfo(m) {
  return !(m && m.silent === true && m.state !== 'available');
}

// "Что нового" opens by itself once after each update, never at the first start.
export function opensWhatsNew(seen, version) {
  return given(seen) && given(version) && seen !== version;
}

export function sectionIndex(docs, id) {
  const at = docs.findIndex((s) => s.id === id);
  return at < 0 ? 0 : at;
}

// The update box as data. `update` is the update state (or null), `whatsNew` true for the box in
// "Что нового", `canSelf` whether in-place update is possible, `installing` the progress text
// (or '').
export function updateBox(update, { whatsNew = false, canSelf = false, installing = '' } = {}) {
  if (!update) return { kind: 'empty' };
  if (update.state === 'available') {
    const box = {
      kind: 'available',
      title: `Доступна версия ${update.latest || ''}`,
      date: given(update.date) ? ` · ${update.date}` : '',
      notes: given(update.notes) ? String(update.notes) : '',
      failure: update.selfFailed ? `Обновить изнутри не получилось: ${update.error || ''}` : '',
      progress: installing || '',
      buttons: [],
    };
    const self = canSelf && !update.selfFailed && !installing;
    if (self) box.buttons.push({ action: 'install', text: 'Обновить и перезапустить', primary: true });
    const size = Number(update.size) > 0 ? ` · ${sizeLabel(update.size)}` : '';
    box.buttons.push({ action: 'download', text: `Скачать${size}`, primary: !self });
    return box;
  }
  if (whatsNew) return { kind: 'empty' };
  if (update.state === 'latest') return { kind: 'latest', text: 'У вас последняя версия.' };
  if (update.state === 'checking') return { kind: 'checking', text: 'Проверяю…' };
  return {
    kind: 'error',
    text: `Не удалось проверить обновления: ${given(update.error) ? update.error : 'нет связи с сервером'}`,
  };
}

// The log line after a host-requested update that did not relaunch: it failed (when the new
// version is already in place but the relaunch failed, the error says so), or another install was
// already under way.
export function selfUpdateLog({ busy = false, error = '' } = {}) {
  return busy ? 'обновление: уже идёт' : `обновление: не удалось — ${error || 'причина неизвестна'}`;
}
