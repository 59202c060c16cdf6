// The page's regions: side bar, chat, working pane. Other window modules that open the pane set
// the fields of `layout` and call applyLayout(); views hear "view-shown" (pane open) or
// "pane-closed" on the hub.
import { defineAction } from './actions.js';
import { emit } from './hub.js';
import * as model from './layout-rules.js';

function storedText() {
  try {
    return localStorage.getItem(model.LAYOUT_KEY);
  } catch {
    return null;
  }
}

export const layout = model.readLayout(storedText());

export function storeLayout() {
  try {
    localStorage.setItem(model.LAYOUT_KEY, JSON.stringify(layout));
  } catch {
    /* the layout then lives for this page's life only */
  }
}

export const narrow = () => model.isNarrow(window.innerWidth);

const byId = (id) => document.getElementById(id);

function press(el, on) {
  if (!el) return;
  el.classList.toggle('on', on);
  el.setAttribute('aria-pressed', String(on));
}

export function applyPaneWidth() {
  byId('app').style.setProperty('--pane-w', `${layout.paneW}%`);
}

export function applyLayout() {
  const app = byId('app');
  app.classList.toggle('side-open', layout.side);
  app.classList.toggle('pane-open', layout.pane);
  applyPaneWidth();
  press(byId('toggleSide'), layout.side);
  press(byId('togglePane'), layout.pane);
  for (const button of document.querySelectorAll('#viewSeg [data-view]')) {
    press(button, layout.pane && button.dataset.view === layout.view);
  }
  for (const view of model.VIEWS) {
    const el = byId(`v-${view}`);
    if (el) el.classList.toggle('on', view === layout.view);
  }
  if (layout.pane) emit('view-shown', layout.view);
  else emit('pane-closed');
  storeLayout();
}

function change(next) {
  Object.assign(layout, next);
  applyLayout();
}

export const toggleSide = () => change(model.toggleSide(layout, narrow()));
export const togglePane = () => change(model.togglePane(layout, narrow()));
export const openView = (view) => change(model.openView(layout, view, narrow()));

defineAction('toggle_side', toggleSide);
defineAction('toggle_pane', togglePane);
defineAction('view_preview', () => openView('preview'));
defineAction('view_code', () => openView('code'));
defineAction('view_terminal', () => openView('terminal'));

export function wireLayoutControls() {
  byId('toggleSide').addEventListener('click', toggleSide);
  byId('togglePane').addEventListener('click', togglePane);
  for (const button of document.querySelectorAll('#viewSeg [data-view]')) {
    button.addEventListener('click', () => openView(button.dataset.view));
  }
}
