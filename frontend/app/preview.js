// The Preview view: the project's site in a sandboxed frame, loaded through the host's
// intermediary, with the server's state when nothing can be shown yet. The host says what to
// show (shell.preview, shell.previewIdle, shell.previewStatus) and when the shown site changed
// (shell.previewReload); the toolbar adds reload, an address field, device widths and opening
// in the browser.
import { toHost } from './host-link.js';
import { applyLayout, layout, narrow } from './layout.js';
import { showNotice } from './notice.js';
import { onWhereAnswer, exportPdf, refreshExportButtons, wireExport } from './preview-export.js';
import { markMode } from './preview-mode.js';
import { DEVICES, frameAddress, idleTitle, isPresentation, pageAnswer, stateTitle } from './preview-rules.js';
import { createSiteFollow } from './preview-reload.js';
import { byId, frame, preview, press, toFrame } from './preview-state.js';
import { onToolAnswer, resetTools, wireTools } from './preview-tools.js';
import { handleShell } from './shell-messages.js';
import './preview-files.js';

const STAGE_BOXES = { empty: 'noPreview', page: 'deviceFrame', state: 'previewState' };

// Exactly one thing shows on the stage; null hides all three (the media views take it).
export function showStage(which) {
  for (const [key, id] of Object.entries(STAGE_BOXES)) byId(id).hidden = key !== which;
}

function openPreviewPane(closeSideWhenNarrow) {
  layout.pane = true;
  layout.view = 'preview';
  if (closeSideWhenNarrow && narrow()) layout.side = false;
  applyLayout();
}

function blankFrame() {
  if (frame().getAttribute('src') !== 'about:blank') frame().src = 'about:blank';
}

function reload() {
  const src = frame().getAttribute('src');
  if (src && src !== 'about:blank') frame().src = src;
}

const follow = createSiteFollow({
  ask: () => toFrame({ kv: 'reload' }),
  reloadFrame: reload,
  canReload: () => preview.origin !== '' && !byId('deviceFrame').hidden,
});

export function showPreview(url, origin, quiet) {
  const address = frameAddress(url);
  if (!address) {
    showNotice(`Этот адрес не открыть в предпросмотре: ${url}`, { error: true });
    return;
  }
  follow.reset();
  if (!quiet) openPreviewPane(true);
  preview.origin = typeof origin === 'string' && origin !== '' ? origin : address;
  byId('url').value = preview.origin;
  showStage('page');
  resetTools();
  refreshExportButtons();
  const deck = isPresentation(address);
  byId('pdf').classList.toggle('hl', deck);
  markMode(deck ? 'deck' : 'site');
  frame().src = address;
}

function previewIdle(m) {
  follow.reset();
  preview.origin = '';
  markMode('site');
  blankFrame();
  byId('url').value = '';
  showStage('empty');
  byId('npTitle').textContent = idleTitle(m.name);
  byId('npText').textContent = typeof m.text === 'string' ? m.text : '';
  byId('startPreview').hidden = m.can !== true;
  resetTools();
  refreshExportButtons();
}

// The server is starting or being repaired: the user sees where it stands, not its log.
function previewState(m) {
  const state = typeof m.state === 'string' ? m.state : '';
  markMode('site');
  openPreviewPane(false);
  showStage('state');
  byId('psSpin').hidden = state === 'failed';
  byId('psTitle').textContent = stateTitle(state);
  byId('psText').textContent = typeof m.text === 'string' ? m.text : '';
  byId('psRetry').hidden = state !== 'failed';
  resetTools();
  refreshExportButtons();
}

function setDevice(width) {
  preview.deviceW = width;
  for (const button of byId('device').querySelectorAll('button')) {
    press(button, Number(button.dataset.w) === width);
  }
  const box = byId('deviceFrame');
  box.classList.toggle('framed', width > 0);
  frame().style.width = width > 0 ? `${width}px` : '';
}

// The page's answers count only from the frame's own window and with `kv` exactly true.
function onFrameMessage(e) {
  if (e.source !== frame().contentWindow || e.source === null || !pageAnswer(e.data)) return;
  const m = e.data;
  if (m.type === 'where') onWhereAnswer(m);
  // The page forwards the print shortcut, pressed while it has the focus; a page that asks on
  // its own, with no key or click of the user in it (which reaches this window too), is not heard.
  else if (m.type === 'pdf') {
    if (document.activeElement === frame() && navigator.userActivation?.isActive) exportPdf();
  }
  else if (m.type === 'reloading') follow.reloading();
  else onToolAnswer(m);
}

handleShell('shell.preview', (m) => {
  if (typeof m.url !== 'string' || m.url === '') return;
  showPreview(m.url, m.origin, m.quiet === true);
});
// The agent changed files of the shown site (a plain one: dev servers reload their pages).
handleShell('shell.previewReload', () => follow.changed());
handleShell('shell.previewIdle', previewIdle);
handleShell('shell.previewStatus', previewState);

function drawDevices() {
  const seg = byId('device');
  for (const device of DEVICES) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.w = String(device.width);
    button.dataset.icon = device.icon;
    button.title = device.title;
    button.setAttribute('aria-label', device.title);
    button.addEventListener('click', () => setDevice(device.width));
    seg.appendChild(button);
  }
}

function wirePreview() {
  drawDevices();
  setDevice(0);
  const send = () => toHost({ type: 'preview' });
  byId('startPreview').addEventListener('click', send);
  byId('psRetry').addEventListener('click', send);
  byId('reload').addEventListener('click', reload);
  byId('url').addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.isComposing) return;
    const text = e.target.value.trim();
    if (text !== '') showPreview(text, undefined, false);
  });
  byId('external').addEventListener('click', () => {
    const url = byId('url').value.trim();
    if (url !== '') toHost({ type: 'shell.external', url });
  });
  wireTools();
  wireExport();
  window.addEventListener('message', onFrameMessage);
  resetTools();
  refreshExportButtons();
}

wirePreview();
