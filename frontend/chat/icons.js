// 14 px line icons of the chat view (the page's own markup).
const svg = (body, size = 14) =>
  `<svg class="ic" width="${size}" height="${size}" viewBox="0 0 16 16" fill="none" stroke="currentColor" ` +
  `stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${body}</svg>`;

export const ICONS = {
  doc: svg('<path d="M4 1.5h5l3 3v10H4z"/><path d="M9 1.5v3h3"/>'),
  folder: svg('<path d="M1.5 4v9h13V5.5H7.5L6 4z"/>'),
  search: svg('<circle cx="7" cy="7" r="4.5"/><path d="M10.5 10.5l4 4"/>'),
  pencil: svg('<path d="M11 2.5l2.5 2.5L5 13.5H2.5V11z"/>'),
  terminal: svg('<rect x="1.5" y="2.5" width="13" height="11" rx="2"/><path d="M4.5 6l2 2-2 2M8.5 10.5h3"/>'),
  plug: svg('<path d="M6 1.5v3M10 1.5v3M4 4.5h8v3a4 4 0 0 1-8 0zM8 11.5v3"/>'),
  eye: svg('<path d="M1.5 8s2.5-4.5 6.5-4.5S14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8z"/><circle cx="8" cy="8" r="2"/>'),
  globe: svg('<circle cx="8" cy="8" r="6.5"/><path d="M1.5 8h13M8 1.5c2 2 2 11 0 13M8 1.5c-2 2-2 11 0 13"/>'),
  copy: svg('<rect x="5" y="5" width="9" height="9" rx="1.5"/><path d="M11 5V2.5H2.5V11H5"/>'),
  play: svg('<path d="M4.5 2.5l9 5.5-9 5.5z"/>', 12),
  up: svg('<path d="M5 14.5H2.5v-7H5zM5 7.5l3-6c1.5 0 2 1 2 2v2.5h3.5l-1.5 8.5H5"/>'),
  down: svg('<path d="M5 1.5H2.5v7H5zM5 8.5l3 6c1.5 0 2-1 2-2V10h3.5L12 1.5H5"/>'),
  fork: svg('<circle cx="4" cy="3" r="1.5"/><circle cx="12" cy="3" r="1.5"/><circle cx="8" cy="13" r="1.5"/><path d="M4 4.5c0 4 4 3 4 7M12 4.5c0 4-4 3-4 7"/>'),
  bubble: svg('<path d="M2 3h12v8H6l-3 3v-3H2z"/>'),
  clock: svg('<circle cx="8" cy="8" r="6.5"/><path d="M8 4.5V8l2.5 1.5"/>'),
  chevron: svg('<path d="M6 4l4 4-4 4"/>', 12),
  clip: svg('<path d="M13 7.5l-5.5 5.5a3.5 3.5 0 0 1-5-5L8 2.5a2.3 2.3 0 0 1 3.3 3.3L6 11.2a1.2 1.2 0 0 1-1.7-1.7l5-5"/>'),
  send: svg('<path d="M8 13.5v-11M3.5 7L8 2.5 12.5 7"/>'),
  mic: svg('<rect x="5.5" y="1.5" width="5" height="8" rx="2.5"/><path d="M3 7.5a5 5 0 0 0 10 0M8 12.5v2"/>'),
  pointer: svg('<path d="M3 2l9 5-4 1.5L6.5 13z"/>'),
  picture: svg('<rect x="1.5" y="2.5" width="13" height="11" rx="1.5"/><circle cx="5.5" cy="6" r="1.2"/><path d="M14.5 11l-4-4-7 6.5"/>'),
  ring: '<svg class="ring" width="16" height="16" viewBox="0 0 16 16" aria-hidden="true"><circle cx="8" cy="8" r="7" fill="none" stroke-width="2" class="ring-bg"/><circle cx="8" cy="8" r="7" fill="none" stroke-width="2" class="ring-fill" stroke-dasharray="0 44"/></svg>',
};

// The product mark: four corner brackets around a small square.
export const MARK =
  '<svg class="mark" viewBox="0 0 24 24" aria-hidden="true">' +
  '<path class="mk mk1" d="M3 9V5a2 2 0 0 1 2-2h4"/><path class="mk mk2" d="M15 3h4a2 2 0 0 1 2 2v4"/>' +
  '<path class="mk mk3" d="M21 15v4a2 2 0 0 1-2 2h-4"/><path class="mk mk4" d="M9 21H5a2 2 0 0 1-2-2v-4"/>' +
  '<rect class="mk-sq" x="9" y="9" width="6" height="6" rx="1.6"/></svg>';
