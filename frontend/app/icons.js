// Line icons on a 20×20 grid (stroke 1.5, no fill), drawn at 16 px. An unknown key gives an
// empty icon of the same size, so labels beside it stay aligned.
const SVG = 'http://www.w3.org/2000/svg';

const BUBBLE = 'M4.5 4h11A1.5 1.5 0 0 1 17 5.5v7a1.5 1.5 0 0 1-1.5 1.5H9.5L6 17v-3H4.5A1.5 1.5 0 0 1 3 12.5v-7A1.5 1.5 0 0 1 4.5 4z';
const FOLDER = 'M3 6a1.5 1.5 0 0 1 1.5-1.5h3.2l1.6 1.8h6.2A1.5 1.5 0 0 1 17 7.8v6.7a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 3 14.5z';
const WINDOW = 'M4.5 4h11A1.5 1.5 0 0 1 17 5.5v9a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 3 14.5v-9A1.5 1.5 0 0 1 4.5 4z';
const ANGLES = 'M7.5 6 3.5 10l4 4M12.5 6l4 4-4 4';

export const ICONS = {
  chat: BUBBLE,
  chatAdd: `${BUBBLE}M10 6.5v5M7.5 9h5`,
  code: ANGLES,
  term: `${WINDOW}M6.5 8l2.5 2-2.5 2M10.5 12.5h3`,
  open: 'M11.5 3.5h5v5M16.5 3.5 9.5 10.5M14 12v3a1.5 1.5 0 0 1-1.5 1.5h-7A1.5 1.5 0 0 1 4 15V8a1.5 1.5 0 0 1 1.5-1.5h3',
  copy: 'M8 7h7.5A1.5 1.5 0 0 1 17 8.5V16a1.5 1.5 0 0 1-1.5 1.5H8A1.5 1.5 0 0 1 6.5 16V8.5A1.5 1.5 0 0 1 8 7zM13.5 4.5V4A1.5 1.5 0 0 0 12 2.5H4.5A1.5 1.5 0 0 0 3 4v7.5A1.5 1.5 0 0 0 4.5 13H5',
  folder: FOLDER,
  folderPlus: `${FOLDER}M10 8.5v5M7.5 11h5`,
  plus: 'M10 4v12M4 10h12',
  pencil: 'M13 3.5l3.5 3.5L7 16.5H3.5V13zM11 5.5l3.5 3.5',
  trash: 'M3.5 5.5h13M8 5.5V4h4v1.5M5 5.5l.8 10a1.5 1.5 0 0 0 1.5 1.5h5.4a1.5 1.5 0 0 0 1.5-1.5l.8-10M8.5 8.5v5M11.5 8.5v5',
  remove: 'M10 3a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM6.5 10h7',
  side: `${WINDOW}M8 4v12`,
  pane: `${WINDOW}M12 4v12`,
  preview: 'M2.5 10S5 5 10 5s7.5 5 7.5 5-2.5 5-7.5 5-7.5-5-7.5-5zM10 7.8a2.2 2.2 0 1 0 0 4.4 2.2 2.2 0 0 0 0-4.4z',
  terminal: `${WINDOW}M6.5 8l2.5 2-2.5 2M10.5 12.5h3`,
  env: 'M13 3a4 4 0 1 0 0 8 4 4 0 0 0 0-8zM10.2 9.8 3.5 16.5M5.5 14.5l2 2M7.5 12.5l1.5 1.5',
};

export function icon(key) {
  const svg = document.createElementNS(SVG, 'svg');
  for (const [name, value] of Object.entries({
    viewBox: '0 0 20 20', width: '16', height: '16', fill: 'none', stroke: 'currentColor',
    'stroke-width': '1.5', 'stroke-linecap': 'round', 'stroke-linejoin': 'round',
    'aria-hidden': 'true', class: 'ic',
  })) {
    svg.setAttribute(name, value);
  }
  const d = Object.prototype.hasOwnProperty.call(ICONS, key) ? ICONS[key] : '';
  if (d) {
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('d', d);
    svg.appendChild(path);
  }
  return svg;
}

// Static markup names its icons with data-icon; they are drawn once at start.
export function drawMarkupIcons(root = document) {
  for (const el of root.querySelectorAll('[data-icon]')) {
    el.prepend(icon(el.dataset.icon));
  }
}
