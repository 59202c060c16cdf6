// The project's presentations and pictures in the preview: the mode tabs above the stage, the
// presentation chooser, the gallery and its full-size viewer. For a project without a site they
// stand in for the "not running" placeholder; a new picture opens the gallery by itself.
import { toHost } from './host-link.js';
import { emit } from './hub.js';
import { applyLayout, layout, narrow } from './layout.js';
import * as rules from './media-rules.js';
import { refreshExportButtons } from './preview-export.js';
import { markMode } from './preview-mode.js';
import { byId, preview } from './preview-state.js';
import { resetTools } from './preview-tools.js';
import { showPreview, showStage } from './preview.js';
import { handleShell } from './shell-messages.js';

let lbIndex = -1;

function openPane() {
  layout.pane = true;
  layout.view = 'preview';
  if (narrow()) layout.side = false;
  applyLayout();
}

export function drawTabs() {
  const look = rules.tabsLook(preview.media, Boolean(preview.agentFrame));
  byId('pvTabs').hidden = !look.strip;
  for (const tab of document.querySelectorAll('#pvTabs [data-mode]')) tab.hidden = !look[tab.dataset.mode];
  byId('deckN').textContent = look.deckCount;
  byId('deckN').hidden = !look.deckCount;
  byId('imgN').textContent = look.imageCount;
  byId('imgN').hidden = !look.imageCount;
  const chooser = byId('deckSel');
  const chosen = chooser.value;
  chooser.replaceChildren(...preview.media.decks.map((d) => {
    const option = document.createElement('option');
    option.value = d.url;
    option.textContent = typeof d.title === 'string' && d.title ? d.title : d.url;
    return option;
  }));
  if (preview.media.decks.some((d) => d.url === chosen)) chooser.value = chosen;
  markMode(preview.mode);
}

// Nothing of the site shows behind a media view: no address, so no screenshot or PDF of it.
function coverStage() {
  showStage(null);
  preview.origin = '';
  byId('url').value = '';
  resetTools();
  refreshExportButtons();
  for (const id of ['pick', 'design', 'shot', 'pdf']) byId(id).disabled = true;
}

export function setPvMode(mode, quiet = false) {
  if (mode === 'images') {
    markMode('images');
    coverStage();
    byId('gallery').hidden = false;
    drawGallery();
    if (!quiet) openPane();
  } else if (mode === 'deck') {
    markMode('deck');
    const decks = preview.media.decks;
    if (!decks.length) return;
    const chosen = decks.find((d) => d.url === byId('deckSel').value) || decks[0];
    byId('deckSel').value = chosen.url;
    showPreview(chosen.url, chosen.url, quiet);
  } else if (mode === 'agent') {
    markMode('agent');
    coverStage();
    byId('agentView').hidden = false;
    emit('agent-view-shown');
    if (!quiet) openPane();
  } else {
    markMode('site');
    toHost({ type: 'shell.siteView' });
  }
}

function drawGallery() {
  const grid = byId('galGrid');
  const images = preview.media.images;
  if (!images.length) {
    const empty = document.createElement('div');
    empty.className = 'gal-empty';
    empty.textContent = rules.NO_IMAGES_TEXT;
    grid.replaceChildren(empty);
    return;
  }
  grid.replaceChildren(...images.map((image, i) => {
    const tile = document.createElement('button');
    tile.type = 'button';
    tile.className = 'gal-tile';
    const img = document.createElement('img');
    img.loading = 'lazy';
    img.alt = '';
    img.src = image.url;
    const name = document.createElement('span');
    name.textContent = typeof image.name === 'string' ? image.name : '';
    tile.append(img, name);
    tile.addEventListener('click', () => openViewer(i));
    return tile;
  }));
}

// ---- the viewer

function openViewer(i) {
  const images = preview.media.images;
  lbIndex = rules.wrapIndex(i, images.length);
  if (lbIndex < 0) return;
  const image = images[lbIndex];
  byId('lbImg').src = image.url;
  byId('lbName').textContent = rules.viewerCaption(image, lbIndex, images.length);
  byId('lightbox').hidden = false;
}

const viewerShown = () => !byId('lightbox').hidden && !byId('gallery').hidden;
const hideViewer = () => {
  byId('lightbox').hidden = true;
};
const shownImage = () => preview.media.images[lbIndex] || null;

function wireViewer() {
  byId('lbPrev').addEventListener('click', () => openViewer(lbIndex - 1));
  byId('lbNext').addEventListener('click', () => openViewer(lbIndex + 1));
  byId('lbClose').addEventListener('click', hideViewer);
  byId('lightbox').addEventListener('click', (e) => {
    if (e.target === byId('lightbox')) hideViewer();
  });
  byId('lbChat').addEventListener('click', () => {
    const image = shownImage();
    if (image && typeof image.abs === 'string') toHost({ type: 'shell.attachPaths', paths: [image.abs] });
  });
  byId('lbReveal').addEventListener('click', () => {
    const image = shownImage();
    if (image && typeof image.abs === 'string') toHost({ type: 'shell.reveal', path: image.abs });
  });
  window.addEventListener('keydown', (e) => {
    if (!viewerShown()) return;
    const step = { ArrowLeft: -1, ArrowRight: 1 }[e.key];
    if (e.key === 'Escape') hideViewer();
    else if (step) openViewer(lbIndex + step);
    else return;
    e.preventDefault();
    e.stopPropagation();
  }, true);
}

function onMedia(m) {
  preview.media = rules.readMedia(m);
  drawTabs();
  const pageShown = !byId('deviceFrame').hidden;
  const step = rules.mediaStep(preview.media, m.focus, preview.mode, pageShown);
  if (step.mode) setPvMode(step.mode, step.quiet);
  else if (step.mark) markMode(step.mark);
  else if (step.redrawGallery) drawGallery();
}

function wireTabs() {
  for (const tab of document.querySelectorAll('#pvTabs [data-mode]')) {
    tab.addEventListener('click', () => setPvMode(tab.dataset.mode));
  }
  byId('deckSel').addEventListener('change', () => setPvMode('deck'));
}

wireTabs();
wireViewer();
handleShell('shell.media', onMedia);
