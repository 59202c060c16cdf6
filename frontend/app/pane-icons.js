// Icons of the preview and code panes, on the same 20×20 grid as the window's own. They join
// the shared table before the page's markup icons are drawn.
import { ICONS } from './icons.js';

Object.assign(ICONS, {
  reload: 'M16 10a6 6 0 1 1-1.8-4.3M16 3.5v3h-3',
  pick: 'M4 4l4.5 12 1.8-5.2L15.5 9zM10.3 10.8l4.2 4.2',
  design: 'M12.5 4.5l3 3-8 8H4.5v-3zM10.5 6.5l3 3',
  shot: 'M3 7.5A1.5 1.5 0 0 1 4.5 6h2l1.5-2h4l1.5 2h2A1.5 1.5 0 0 1 17 7.5v7a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 3 14.5zM10 8.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5z',
  pdf: 'M10 3.5v9M6.5 9l3.5 3.5L13.5 9M4 16.5h12',
  desktop: 'M3.5 4.5h13a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1h-13a1 1 0 0 1-1-1v-8a1 1 0 0 1 1-1zM7.5 17.5h5M10 14.5v3',
  tablet: 'M5.5 2.5h9a1.5 1.5 0 0 1 1.5 1.5v12a1.5 1.5 0 0 1-1.5 1.5h-9A1.5 1.5 0 0 1 4 16V4a1.5 1.5 0 0 1 1.5-1.5zM9 15h2',
  phone: 'M7 2.5h6a1.5 1.5 0 0 1 1.5 1.5v12a1.5 1.5 0 0 1-1.5 1.5H7A1.5 1.5 0 0 1 5.5 16V4A1.5 1.5 0 0 1 7 2.5zM9.2 15h1.6',
  file: 'M5.5 2.5h6l4 4v10a1 1 0 0 1-1 1h-9a1 1 0 0 1-1-1v-13a1 1 0 0 1 1-1zM11.5 2.5v4h4',
});
