// PDF export and the screenshot for the chat. Both ask the page where it is first (it may have
// navigated away from the address the window loaded), then hand the request to the host, which
// prints or captures the page and drives the busy look.
import { toHost } from './host-link.js';
import { hideNotice, showNotice } from './notice.js';
import { exportPdfMessage, pdfDoneTail, screenshotMessage } from './preview-rules.js';
import { byId, frame, preview, toFrame } from './preview-state.js';
import { createWhereWaits } from './preview-waits.js';
import { handleShell } from './shell-messages.js';

const SHOT_GUARD_MS = 60000;

const waits = createWhereWaits({ ask: () => toFrame({ kv: 'where' }) });
let pdfBusy = false;
let shotBusy = false;
let shotGuard = 0;

export const onWhereAnswer = (m) => waits.answer(m);

// Something is previewed while there is an origin and its page is on the stage (the server
// state box keeps the origin of the page it covers).
const previewing = () => preview.origin !== '' && !byId('deviceFrame').hidden;

// After a stage change or the end of a busy look.
export function refreshExportButtons() {
  const pdf = byId('pdf');
  pdf.classList.toggle('busy', pdfBusy);
  pdf.querySelector('.lbl').textContent = pdfBusy ? 'Готовлю…' : 'PDF';
  pdf.disabled = pdfBusy || !previewing();
  const shot = byId('shot');
  shot.classList.toggle('busy', shotBusy);
  shot.disabled = shotBusy || !previewing();
}

function setPdfBusy(on) {
  pdfBusy = on;
  refreshExportButtons();
}

export function exportPdf() {
  if (!preview.origin || waits.pending('pdf')) return;
  setPdfBusy(true);
  hideNotice();
  waits.start('pdf', (where) => {
    toHost(exportPdfMessage(preview.origin, where, frame().src));
  });
}

function endShot() {
  clearTimeout(shotGuard);
  shotGuard = 0;
  shotBusy = false;
  refreshExportButtons();
}

function screenshot() {
  if (!preview.origin || waits.pending('shot')) return;
  shotBusy = true;
  refreshExportButtons();
  clearTimeout(shotGuard);
  shotGuard = setTimeout(endShot, SHOT_GUARD_MS);
  waits.start('shot', (where) => {
    toHost(screenshotMessage(preview.origin, where, frame().getBoundingClientRect(), preview.deviceW));
  });
}

function pdfDoneNotice(m) {
  const text = document.createElement('span');
  text.className = 'toast-t';
  const name = document.createElement('b');
  name.textContent = String(m.name ?? '');
  text.append('PDF готов: ', name, pdfDoneTail(m.pages, m.size));
  const reveal = document.createElement('button');
  reveal.type = 'button';
  reveal.className = 'btn reveal';
  reveal.textContent = 'Показать в папке';
  reveal.addEventListener('click', () => toHost({ type: 'shell.reveal', path: m.abs }));
  showNotice([text, reveal]);
}

handleShell('shell.shotDone', endShot);
handleShell('shell.pdfBusy', (m) => setPdfBusy(m.on === true));
handleShell('shell.pdfDone', pdfDoneNotice);
handleShell('shell.pdfError', (m) => showNotice(String(m.text ?? ''), { error: true }));

export function wireExport() {
  byId('pdf').addEventListener('click', exportPdf);
  byId('shot').addEventListener('click', screenshot);
}
