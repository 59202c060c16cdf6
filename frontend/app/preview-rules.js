// The preview pane's decisions that need no page: device widths, server-state titles, the PDF
// notice, which address the frame may load, what a screenshot asks for. node --test loads it.
import { plural } from './text.js';

export const DEVICES = [
  { title: 'Компьютер', width: 0, icon: 'desktop' },
  { title: 'Планшет', width: 820, icon: 'tablet' },
  { title: 'Телефон', width: 390, icon: 'phone' },
];

export const MAX_PINS = 30;

const STATE_TITLES = {
  starting: 'Запускаю предпросмотр',
  restarting: 'Перезапускаю предпросмотр',
  fixing: 'Агент чинит запуск',
  failed: 'Предпросмотр не запустился',
};

export function stateTitle(state) {
  return Object.prototype.hasOwnProperty.call(STATE_TITLES, state) ? STATE_TITLES[state] : '';
}

export function idleTitle(name) {
  return typeof name === 'string' && name !== '' ? `«${name}» не запущен` : 'Предпросмотра пока нет';
}

export const isPresentation = (url) => String(url).includes('/presentations/');

// The phone is the only device narrow enough to be laid out as a mobile page.
export const isMobileWidth = (width) => width >= 1 && width <= 500;

export function pdfSizeText(bytes) {
  const n = Number(bytes) || 0;
  if (n >= 1048576) return `${(Math.round((n / 1048576) * 10) / 10).toFixed(1)} МБ`;
  return `${Math.max(1, Math.round(n / 1024))} КБ`;
}

// The parts of the success notice after the file name.
export function pdfDoneTail(pages, size) {
  const count = Number.isFinite(pages) ? pages : 0;
  return ` · ${plural(count, 'страница', 'страницы', 'страниц')}, ${pdfSizeText(size)}`;
}

// The frame loads only web addresses: anything else typed or sent (javascript:, data:, file:,
// the application's own pages) would run with this page's rights or read local files. A bare
// host ("localhost:3000") is taken as http.
export function frameAddress(text) {
  const value = String(text).trim();
  if (value === '') return null;
  // "localhost:3000" has a port where a scheme would have its rest.
  const hasScheme = /^[a-z][a-z0-9+.-]*:(?!\d)/i.test(value);
  const withScheme = hasScheme ? value : `http://${value}`;
  let url;
  try {
    url = new URL(withScheme);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  return url.href;
}

// The path and query of the frame's address when it is on the previewed origin.
function samePath(address, origin) {
  try {
    const at = new URL(address);
    return at.origin === new URL(origin).origin ? at.pathname + at.search : undefined;
  } catch {
    return undefined;
  }
}

// A page's answer: the preview page's own messages carry `kv` exactly true and a type.
export function pageAnswer(data) {
  return data !== null && typeof data === 'object' && data.kv === true && typeof data.type === 'string';
}

export function keptPins(items) {
  return Array.isArray(items) ? items.slice(0, MAX_PINS) : null;
}

const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);

// where: the page's "where" answer or null; size: the frame's box.
export function screenshotMessage(origin, where, size, deviceW) {
  const msg = { type: 'shell.screenshot', origin };
  if (where) {
    if (typeof where.path === 'string') msg.path = where.path;
    if (num(where.scrollX) !== undefined) msg.scrollX = where.scrollX;
    if (num(where.scrollY) !== undefined) msg.scrollY = where.scrollY;
  }
  msg.width = Math.round(size.width);
  msg.height = Math.round(size.height);
  msg.mobile = isMobileWidth(deviceW);
  return msg;
}

// The PDF goes for the page on screen: the answered path, else the frame's own path when it is
// on the previewed origin, else none (the host then prints the root).
export function exportPdfMessage(origin, where, frameSrc) {
  const path = where && typeof where.path === 'string' && where.path !== ''
    ? where.path
    : samePath(frameSrc, origin);
  const msg = { type: 'shell.exportPdf', origin };
  if (path !== undefined) msg.path = path;
  return msg;
}
