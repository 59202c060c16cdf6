// The connectors sheet: the list with its search, switches and "Подключить" pills, and a detail
// page per connector with its actions and the note of the last one.
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { openVeil, closeVeil } from '../app/veil.js';
import { stateText, sections, rowControl, detailActions, finePrint, figmaReady } from './connector-rules.js';

const C = { items: [], detail: null, search: '', note: null, open: false };

export const figmaConnectorReady = () => figmaReady(C.items);

const LOGOS = { 'figma-token': 'F', playwright: '◍', context7: '❒', github: 'GH', linear: '◣', notion: 'N', next: '▲', shadcn: '/', expo: '⋀' };

const logo = (item, big) => h('span', { class: `cn-tile${big ? ' big' : ''}`, 'data-logo': item.id, 'aria-hidden': 'true' }, LOGOS[item.id] || '');

function act(button, id, action) {
  button.disabled = true;
  send('connector', { id, action });
}

function stateLine(item) {
  const text = item.on === true ? stateText(item) : '';
  if (!text) return h('div', { class: 'cn-about' }, String(item.about ?? ''));
  return h('div', { class: `cn-state st-${item.state}` }, text);
}

function control(item) {
  const c = rowControl(item);
  if (c.pill) {
    const pill = h('button', { type: 'button', class: 'cn-pill' }, c.pill);
    pill.addEventListener('click', (e) => { e.stopPropagation(); act(pill, item.id, c.action); });
    return pill;
  }
  const sw = h('button', { type: 'button', class: `cn-switch${c.checked ? ' on' : ''}`, role: 'switch', 'aria-checked': String(c.checked), title: c.title, 'aria-label': c.title });
  sw.addEventListener('click', (e) => {
    e.stopPropagation();
    const now = !sw.classList.contains('on');
    sw.classList.toggle('on', now);
    sw.setAttribute('aria-checked', String(now));
    send('connector', { id: item.id, action: c.action });
  });
  return sw;
}

function row(item) {
  const el = h('div', { class: 'cn-row', tabindex: '0', 'data-id': item.id },
    logo(item, false),
    h('div', { class: 'cn-main' },
      h('div', { class: 'cn-title' }, String(item.title ?? item.id), item.suggested === true ? h('span', { class: 'cn-tag' }, 'подходит проекту') : null),
      stateLine(item)),
    control(item));
  const open = () => { C.detail = item.id; draw(); };
  el.addEventListener('click', open);
  el.addEventListener('keydown', (e) => { if (e.key === 'Enter' && e.target === el) open(); });
  return el;
}

function drawList() {
  const list = $('cnList');
  if (!list) return;
  const found = sections(C.items, C.search);
  if (!found.length) {
    list.replaceChildren(h('div', { class: 'cn-empty' }, 'Ничего не нашлось'));
    return;
  }
  list.replaceChildren(...found.flatMap((s) => [h('div', { class: 'cn-section' }, s.title), ...s.items.map(row)]));
}

function listPage() {
  const search = h('input', { id: 'cnSearch', type: 'search', placeholder: 'Поиск коннекторов', autocomplete: 'off' });
  search.value = C.search;
  search.addEventListener('input', () => { C.search = search.value; drawList(); });
  return [
    h('div', { class: 'cn-top' }, h('b', { class: 'cn-heading' }, 'Коннекторы'),
      h('button', { type: 'button', class: 'x', title: 'Закрыть', onclick: closeSheet }, '✕')),
    h('label', { class: 'cn-search' }, h('span', { class: 'i i-search', 'aria-hidden': 'true' }, '⌕'), search),
    h('div', { id: 'cnList' }),
  ];
}

function detailPage(item) {
  const state = item.on === true && stateText(item) ? stateText(item) : item.on === true ? 'Включён' : 'Не подключён';
  const note = C.note && C.note.id === item.id ? C.note.note : '';
  return [
    h('div', { class: 'cn-top' },
      h('button', { type: 'button', class: 'cn-back', title: 'Ко всем коннекторам', onclick: () => { C.detail = null; draw(); } }, '←'),
      h('button', { type: 'button', class: 'x', title: 'Закрыть', onclick: closeSheet }, '✕')),
    h('div', { class: 'cn-detail-head' }, logo(item, true),
      h('div', {}, h('div', { class: 'cn-title big' }, String(item.title ?? item.id)), h('div', { class: `cn-state st-${item.state}` }, state))),
    h('div', { class: 'cn-about full' }, String(item.about ?? '')),
    h('div', { class: 'cn-actions' }, detailActions(item).map((a) => {
      const pill = h('button', { type: 'button', class: `cn-pill${a.quiet ? ' quiet' : ''}${a.danger ? ' danger' : ''}`, 'data-action': a.action }, a.label);
      pill.addEventListener('click', () => act(pill, item.id, a.action));
      return pill;
    })),
    note ? h('div', { class: 'cn-note' }, String(note)) : null,
    h('div', { class: 'cn-fine' }, finePrint(item)),
  ];
}

function draw() {
  const sheet = $('cnSheet');
  const item = C.detail && C.items.find((i) => i.id === C.detail);
  if (C.detail && !item) C.detail = null;
  sheet.replaceChildren(...(item ? detailPage(item) : listPage()));
  if (!item) drawList();
}

function openSheet() {
  C.open = true;
  draw();
  openVeil('cnVeil', { onClose: forget, focus: C.detail ? null : $('cnSearch') });
}

// Closing forgets the detail page and the note; the search text stays while the page lives.
function forget() {
  C.open = false;
  C.detail = null;
  C.note = null;
}

export const closeSheet = () => closeVeil('cnVeil');

export const sheetOpen = () => C.open;

export function onConnectors(msg) {
  if (Array.isArray(msg.items)) C.items = msg.items.filter((i) => i && typeof i.id === 'string');
  if (msg.checked && typeof msg.checked.id === 'string') {
    C.note = { id: msg.checked.id, note: msg.checked.note };
    C.detail = msg.checked.id;
  }
  if (msg.open === true) openSheet();
  else if (C.open) draw();
}

