// Icons of the side bar's own rows, on the same 20×20 grid as the window's. They join the shared
// table before the page's markup icons are drawn.
import { ICONS } from './icons.js';

Object.assign(ICONS, {
  search: 'M9 3.5a5.5 5.5 0 1 0 0 11 5.5 5.5 0 0 0 0-11zM13 13l3.5 3.5',
  chevron: 'M8 6l4 4-4 4',
  history: 'M3.5 10a6.5 6.5 0 1 0 1.9-4.6M3.5 4v3.5H7M10 6.5V10l2.5 1.5',
  support: 'M10 3a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM8 8a2 2 0 1 1 2.8 1.8c-.5.3-.8.7-.8 1.2v.5M10 14v.01',
  plug: 'M7 3.5v3M13 3.5v3M5.5 6.5h9v3a4.5 4.5 0 0 1-9 0zM10 14v2.5',
});
