// Popup menus drawn like the system's: icons, shortcut labels, submenus and arrow keys. Open
// menus form a stack by level; level 0 is the root. Closing the root tells the hub
// ("menu-closed"), so whoever opened it on someone's behalf can tell them.
import { emit } from './hub.js';
import { logToHost } from './host-link.js';
import { icon } from './icons.js';
import { placeRoot, placeSub } from './menu-place.js';
import { reasonText } from './text.js';
import { label } from './shortcut-labels.js';

const stack = []; // { el, rows: [{ el, item }], hl }

export const menuOpen = () => stack.length > 0;

function run(item) {
  if (typeof item.run !== 'function') return;
  try {
    item.run();
  } catch (error) {
    logToHost(`окно (меню): ${reasonText(error, true)}`);
  }
}

function slot(item) {
  const box = document.createElement('span');
  box.className = 'mi-ic';
  if (typeof item.img === 'string' && item.img) {
    const img = document.createElement('img');
    img.src = item.img;
    img.alt = '';
    box.appendChild(img);
  } else {
    box.appendChild(icon(item.ic));
  }
  return box;
}

function span(className, text) {
  const el = document.createElement('span');
  el.className = className;
  el.textContent = text;
  return el;
}

function setHighlight(menu, index) {
  menu.rows.forEach((row, i) => row.el.classList.toggle('hl', i === index));
  menu.hl = index;
}

function buildRow(menu, level, item) {
  const el = document.createElement('div');
  el.className = item.danger ? 'mi danger' : 'mi';
  el.setAttribute('role', 'menuitem');
  if (item.d) el.title = label(item.d);
  el.append(slot(item), span('mi-t', label(item.t ?? '')));
  if (item.kbd) el.appendChild(span('mi-k', label(item.kbd)));
  const hasSub = Array.isArray(item.sub);
  if (hasSub) {
    el.setAttribute('aria-haspopup', 'menu');
    el.appendChild(span('mi-sub', '›'));
  }
  const index = menu.rows.length;
  el.addEventListener('mouseenter', () => {
    setHighlight(menu, index);
    if (hasSub) openSub(level, el, item.sub);
    else closeFrom(level + 1);
  });
  el.addEventListener('click', (e) => {
    e.stopPropagation();
    if (hasSub) {
      openSub(level, el, item.sub);
      return;
    }
    closeMenu();
    run(item);
  });
  menu.rows.push({ el, item });
  return el;
}

function build(items, level) {
  const el = document.createElement('div');
  el.className = 'menu';
  el.setAttribute('role', 'menu');
  el.tabIndex = -1;
  const menu = { el, rows: [], hl: -1 };
  for (const item of items) {
    if (!item || typeof item !== 'object') continue;
    if (item.sep) {
      const line = document.createElement('div');
      line.className = 'msep';
      line.setAttribute('role', 'separator');
      el.appendChild(line);
    } else {
      el.appendChild(buildRow(menu, level, item));
    }
  }
  el.style.left = '0px';
  el.style.top = '0px';
  document.body.appendChild(el);
  stack[level] = menu;
  return menu;
}

function moveTo(el, { left, top }) {
  el.style.left = `${Math.round(left)}px`;
  el.style.top = `${Math.round(top)}px`;
}

function clearOpenRows(menu) {
  for (const row of menu.rows) row.el.classList.remove('open');
}

function closeFrom(level) {
  if (stack.length <= level) return;
  while (stack.length > level) stack.pop().el.remove();
  if (level > 0) clearOpenRows(stack[level - 1]);
  else emit('menu-closed');
}

function openSub(level, rowEl, items) {
  closeFrom(level + 1);
  clearOpenRows(stack[level]);
  rowEl.classList.add('open');
  const sub = build(items, level + 1);
  const size = sub.el.getBoundingClientRect();
  moveTo(sub.el, placeSub(rowEl.getBoundingClientRect(), size.width, size.height,
    window.innerWidth, window.innerHeight));
  return sub;
}

export function closeMenu() {
  closeFrom(0);
}

// items: menu item descriptions ({ t, ic, img, kbd, d, danger, sub, run } or { sep: true }).
export function popMenu(x, y, items) {
  closeMenu();
  const root = build(items, 0);
  const size = root.el.getBoundingClientRect();
  moveTo(root.el, placeRoot(x, y, size.width, size.height, window.innerWidth, window.innerHeight));
  root.el.focus({ preventScroll: true });
}

function onKey(e) {
  if (!stack.length) return;
  const level = stack.length - 1;
  const menu = stack[level];
  const n = menu.rows.length;
  const current = menu.rows[menu.hl];
  switch (e.key) {
    case 'ArrowDown':
      if (n) setHighlight(menu, menu.hl < 0 ? 0 : (menu.hl + 1) % n);
      break;
    case 'ArrowUp':
      if (n) setHighlight(menu, menu.hl < 0 ? n - 1 : (menu.hl - 1 + n) % n);
      break;
    case 'ArrowRight':
      if (current && Array.isArray(current.item.sub)) {
        const sub = openSub(level, current.el, current.item.sub);
        if (sub.rows.length) setHighlight(sub, 0);
      }
      break;
    case 'ArrowLeft':
      if (level > 0) closeFrom(level);
      break;
    case 'Enter':
      if (current) current.el.click();
      break;
    case 'Escape':
      closeMenu();
      break;
    default:
      return;
  }
  e.preventDefault();
  e.stopPropagation();
}

if (typeof window !== 'undefined') {
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('pointerdown', (e) => {
    if (stack.length && !(e.target instanceof Element && e.target.closest('.menu'))) closeMenu();
  }, true);
  // Focus moving into a frame of this page blurs the window too; only a real loss of focus
  // (another application) closes the menu.
  window.addEventListener('blur', () => {
    setTimeout(() => {
      if (!document.hasFocus()) closeMenu();
    }, 0);
  });
  window.addEventListener('resize', closeMenu);
}
