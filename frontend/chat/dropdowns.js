// Drop-down menus of the composer share one rule: opening one closes the others, a click outside
// any of them closes them all, and choosing an item closes them.
import { h } from '../common/markup.js';

const menus = new Set();

export function registerMenu(el) {
  for (const m of menus) if (!m.isConnected) menus.delete(m);
  menus.add(el);
}

export function toggleMenu(el) {
  const open = !el.classList.contains('open');
  closeMenus();
  el.classList.toggle('open', open);
}

export function closeMenus() {
  menus.forEach((m) => m.classList.remove('open'));
}

export const anyMenuOpen = () => [...menus].some((m) => m.classList.contains('open'));

export function installDropdowns() {
  document.addEventListener('pointerdown', (e) => {
    if (![...menus].some((m) => m.contains(e.target))) closeMenus();
  });
}

// One item: icon, title and description on two lines, an optional badge and a check mark.
export function menuItem({ icon = '', title, desc = '', badge = '', checked = false, disabled = false, id, run }) {
  const item = h('button', { type: 'button', role: 'menuitem', class: `dd-item${checked ? ' on' : ''}${disabled ? ' off' : ''}`,
    'data-id': id, 'aria-disabled': disabled ? 'true' : null, title: desc ? `${title} — ${desc}` : title },
  h('span', { class: 'dd-icon' }, icon),
  h('span', { class: 'dd-text' }, h('span', { class: 'dd-title' }, title), desc ? h('span', { class: 'dd-note' }, desc) : null),
  badge ? h('span', { class: 'dd-badge' }, badge) : null,
  checked ? h('span', { class: 'dd-check' }, '✓') : null);
  item.addEventListener('click', (e) => {
    e.stopPropagation();
    if (disabled || !run) return;
    closeMenus();
    run();
  });
  return item;
}

export const menuHead = (title, note = '') => h('div', { class: 'dd-head' }, h('span', {}, title), note ? h('span', {}, note) : null);
export const menuSep = () => h('div', { class: 'dd-sep' });
