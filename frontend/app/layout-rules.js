// The layout object and its rules, without the page: which regions are open, the view of the
// working pane and its width. node --test loads this file.
export const LAYOUT_KEY = 'zezodo.layout';
export const VIEWS = ['preview', 'code', 'terminal', 'env'];
export const NARROW_MAX = 1180;
export const PANE_MIN = 24;
export const PANE_MAX = 70;

export function defaultLayout() {
  return { side: true, pane: false, view: 'preview', paneW: 46 };
}

const oneDecimal = (n) => Math.round(n * 10) / 10;

export function clampPaneW(n) {
  return oneDecimal(Math.min(PANE_MAX, Math.max(PANE_MIN, n)));
}

// Stored fields win over the defaults, but only those of the right type: a damaged value must
// not leave the pane without a view or squeezed to nothing.
export function readLayout(stored) {
  const layout = defaultLayout();
  let saved;
  try {
    saved = JSON.parse(stored);
  } catch {
    return layout;
  }
  if (saved === null || typeof saved !== 'object' || Array.isArray(saved)) return layout;
  if (typeof saved.side === 'boolean') layout.side = saved.side;
  if (typeof saved.pane === 'boolean') layout.pane = saved.pane;
  if (VIEWS.includes(saved.view)) layout.view = saved.view;
  if (typeof saved.paneW === 'number' && Number.isFinite(saved.paneW)) {
    layout.paneW = clampPaneW(saved.paneW);
  }
  return layout;
}

export function isNarrow(windowWidth) {
  return windowWidth <= NARROW_MAX;
}

// In a narrow window the region being opened makes the other give way.
export function toggleSide(layout, narrow) {
  const side = !layout.side;
  return { ...layout, side, pane: side && narrow ? false : layout.pane };
}

export function togglePane(layout, narrow) {
  const pane = !layout.pane;
  return { ...layout, pane, side: pane && narrow ? false : layout.side };
}

// A second press of the open view's button closes the pane.
export function openView(layout, view, narrow) {
  if (!VIEWS.includes(view)) return layout;
  const pane = !(layout.pane && layout.view === view);
  return { ...layout, pane, view, side: pane && narrow ? false : layout.side };
}

// The pane's share of the window while its edge is dragged to pointer x.
export function paneWidthAt(windowWidth, x) {
  if (!(windowWidth > 0)) return PANE_MIN;
  return clampPaneW(((windowWidth - x) / windowWidth) * 100);
}
