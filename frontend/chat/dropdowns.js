// Drop-down menus of the composer share one rule: opening one closes the others, a click outside
// any of them closes them all, and choosing an item closes them.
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
