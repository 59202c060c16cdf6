// The project folder chip above the composer and its menu of places to work.
import { $, icon } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { registerMenu, toggleMenu, closeMenus } from './dropdowns.js';

const str = (v) => (typeof v === 'string' ? v : '');

function item(icon, title, note, checked, action) {
  return h('button', { type: 'button', class: `dd-item${checked ? ' checked' : ''}`, title: note ? `${title} — ${note}` : title,
    onclick: () => {
      closeMenus();
      action();
    } },
  h('span', { class: 'dd-icon' }, icon), h('span', { class: 'dd-text' }, h('span', { class: 'dd-title' }, title),
    note ? h('span', { class: 'dd-note' }, note) : null), checked ? h('span', { class: 'dd-check' }, '✓') : null);
}

export function onWorkspace(msg) {
  const row = $('wsRow');
  const path = str(msg.path);
  const short = str(msg.short);
  const button = h('button', { type: 'button', class: 'ws-chip',
    title: path ? `Работа идёт в папке ${short}` : 'Папка появится с первой задачей — по её названию' },
  h('span', { class: path ? '' : 'lime' }, icon('folder')), path ? str(msg.name) : 'Новый проект');
  const items = (Array.isArray(msg.items) ? msg.items : []).filter((it) => it && typeof it.path === 'string');
  const menu = h('div', { class: 'dd-menu' },
    h('div', { class: 'dd-head' }, h('span', {}, 'Где работать'), h('span', { class: 'dd-note' }, short || 'папка — с первой задачей')),
    ...items.map((it) => item('▢', str(it.name), '', it.path === path, () => send('shell.openProject', { path: it.path }))),
    h('div', { class: 'dd-sep' }),
    item('+', 'Новый проект', 'Папка в ~/Zezodo — по названию задачи', !path, () => send('shell.newProject')),
    item('↗', 'Открыть папку…', 'Работать в своей папке', false, () => send('shell.pickFolder')));
  const dd = h('div', { class: 'dd ws' }, button, menu);
  button.addEventListener('click', () => toggleMenu(dd));
  registerMenu(dd);
  row.replaceChildren(dd);
  row.hidden = false;
}
