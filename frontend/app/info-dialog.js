// The information dialog (infoVeil): the documentation, "Что нового" and "О программе" with the
// update check, the side-bar update row, and the in-place update.
import { h } from '../common/markup.js';
import { defineAction } from './actions.js';
import { button } from './elements.js';
import { logToHost, toHost } from './host-link.js';
import {
  aboutLine, acceptsUpdateInfo, downloadLine, opensWhatsNew, sectionIndex, selfUpdateLog, updateBox,
} from './info-rules.js';
import { appLogo } from './logo.js';
import { relaunchFacility } from './native.js';
import { SITE_URL } from './settings.js';
import { handleShell } from './shell-messages.js';
import { keyLabel } from './shortcut-labels.js';
import { reasonText } from './text.js';
import { pageUpdater } from './updater.js';
import { closeVeil, openVeil } from './veil.js';

const HELP = globalThis.ZezodoHelp || { DOCS: [], WHATS_NEW: [] };
const SEEN_KEY = 'kv.seenVersion';
const VEIL = 'infoVeil';

const about = { version: '', platform: '', arch: '' };
let update = null;
let installing = '';
let installRunning = false;
let boxes = []; // { node, whatsNew } of the dialog on screen

const byId = (id) => document.getElementById(id);

function openInfo(title, narrow, fill) {
  byId('infoCard').className = `card info-card${narrow ? ' narrow' : ''}`;
  byId('infoTitle').textContent = title;
  const body = byId('infoBody');
  body.replaceChildren();
  boxes = [];
  fill(body);
  openVeil(VEIL, { onClose: () => { boxes = []; } });
  drawBoxes();
}

// Documentation blocks: [kind, content]. Texts go in as text, never as markup.
const BLOCKS = {
  p: (text) => h('p', { class: 'doc-p', text }),
  h: (text) => h('h4', { class: 'doc-h', text }),
  ul: (items) => listOf('ul', items),
  ol: (items) => listOf('ol', items),
  table: (rows) => {
    const table = h('table', { class: 'doc-table' });
    rows.forEach((row, at) => {
      const tr = h('tr');
      for (const cell of row) tr.append(h(at === 0 ? 'th' : 'td', { text: cell }));
      table.append(tr);
    });
    return table;
  },
  keys: (pairs) => {
    const list = h('div', { class: 'doc-keys' });
    for (const [keys, text] of pairs) {
      const row = h('div', { class: 'doc-key' });
      row.append(h('span', { class: 'doc-key-t', text }), h('kbd', { class: 'keycap', text: keyLabel(keys) }));
      list.append(row);
    }
    return list;
  },
};

function listOf(tag, items) {
  const list = h(tag, { class: 'doc-list' });
  for (const item of items) list.append(h('li', { text: item }));
  return list;
}

function drawSection(column, buttons, at) {
  const section = HELP.DOCS[at];
  column.replaceChildren(h('h3', { class: 'doc-title', text: section.title }));
  for (const [kind, content] of section.body) {
    if (BLOCKS[kind]) column.append(BLOCKS[kind](content));
  }
  column.scrollTop = 0;
  buttons.forEach((b, i) => b.classList.toggle('on', i === at));
}

export function showDocs(id) {
  openInfo('Документация Zorevo RI', false, (body) => {
    const docs = h('div', { class: 'docs' });
    const nav = h('nav', { class: 'docs-nav' });
    const column = h('div', { class: 'docs-text' });
    const buttons = HELP.DOCS.map((section, at) =>
      button(section.title, 'docs-sec', () => drawSection(column, buttons, at)));
    nav.append(...buttons);
    docs.append(nav, column);
    body.append(docs);
    drawSection(column, buttons, sectionIndex(HELP.DOCS, id));
  });
}

export function showWhatsNew() {
  openInfo('Что нового', false, (body) => {
    const box = h('div', { class: 'upd-box-slot' });
    boxes.push({ node: box, whatsNew: true });
    body.append(box);
    for (const release of HELP.WHATS_NEW) {
      const head = h('div', { class: 'rel-head' });
      head.append(h('b', { text: `Версия ${release.version}` }), h('span', { class: 'rel-date', text: release.date }));
      body.append(head, listOf('ul', release.items));
    }
  });
}

export function showAbout() {
  openInfo('О программе', true, (body) => {
    const head = h('div', { class: 'about-head' });
    const name = h('h3', { class: 'about-name', text: 'Zorevo RI' });
    name.append(h('span', { class: 'beta', text: 'бета' }));
    head.append(appLogo(), name, h('div', { class: 'about-line', text: aboutLine(about) }));
    const check = button('Проверить обновления', 'btn', checkNow);
    const box = h('div', { class: 'upd-box-slot' });
    boxes.push({ node: box, whatsNew: false });
    const links = h('div', { class: 'about-links' });
    links.append(
      button(new URL(SITE_URL).hostname, 'link', () => toHost({ type: 'shell.external', url: SITE_URL })),
      button('Документация', 'link', () => showDocs()),
      button('Что нового', 'link', () => showWhatsNew()),
    );
    body.append(head, check, box, links,
      h('p', { class: 'about-fine', text: '© Zorevo. Приложение в бета-версии: возможности дорабатываются.' }));
  });
}

export function checkNow() {
  update = { state: 'checking' };
  drawBoxes();
  toHost({ type: 'shell.checkUpdates', silent: false });
}

export const canSelfUpdate = () => pageUpdater() !== null && relaunchFacility() !== null;

function drawBox(slot, whatsNew) {
  const box = updateBox(update, { whatsNew, canSelf: canSelfUpdate(), installing });
  slot.replaceChildren();
  slot.className = `upd-box-slot${box.kind === 'empty' ? '' : ` upd-${box.kind}`}`;
  if (box.kind === 'empty') return;
  if (box.kind !== 'available') {
    slot.append(h('div', { class: 'upd-text', text: box.text }));
    return;
  }
  const title = h('div', { class: 'upd-title' });
  title.append(h('b', { text: box.title }), document.createTextNode(box.date));
  slot.append(title);
  if (box.notes) slot.append(h('div', { class: 'upd-notes', text: box.notes }));
  if (box.failure) slot.append(h('div', { class: 'upd-failure', text: box.failure }));
  if (box.progress) slot.append(h('div', { class: 'upd-progress', text: box.progress }));
  const row = h('div', { class: 'upd-buttons' });
  for (const b of box.buttons) {
    const run = b.action === 'install' ? () => installUpdate() : () => toHost({ type: 'shell.external', url: update.url });
    row.append(button(b.text, b.primary ? 'btn primary' : 'btn', run));
  }
  slot.append(row);
  if (whatsNew) slot.after(h('hr', { class: 'upd-rule' }));
}

function drawBoxes() {
  for (const { node, whatsNew } of boxes) {
    const next = node.nextElementSibling;
    if (next && next.classList.contains('upd-rule')) next.remove();
    drawBox(node, whatsNew);
  }
}

function drawUpdateRow() {
  const row = byId('updateRow');
  if (!row) return;
  const shown = Boolean(update && update.state === 'available');
  row.hidden = !shown;
  row.replaceChildren();
  if (!shown) return;
  const b = button('', 'sb-row upd-row', showAbout);
  b.title = 'Скачать новую версию';
  const t = h('span', { class: 'sb-t', text: 'Доступна версия ' });
  t.append(h('b', { text: update.latest || '' }));
  b.append(t);
  row.append(b);
}

// Only the progress line changes while downloading: no redraw, so the buttons keep their focus.
function setProgress(text) {
  installing = text;
  for (const line of document.querySelectorAll('#infoBody .upd-progress')) line.textContent = text;
}

// Resolves to {relaunched}, {busy} or {error}.
export async function installUpdate() {
  if (installRunning) return { busy: true };
  installRunning = true;
  installing = 'Проверяю сборку…';
  drawBoxes();
  let installed = false;
  try {
    const updater = pageUpdater();
    const relaunch = relaunchFacility();
    if (!updater || !relaunch) throw new Error('обновление изнутри недоступно в этой установке');
    const found = await updater.check();
    if (!found) throw new Error('обновитель не нашёл новой версии — попробуйте «Скачать»');
    let received = 0;
    let total = 0;
    await updater.downloadAndInstall((ev) => {
      if (ev.event === 'started') {
        total = Number(ev.total) || 0;
        setProgress('Скачиваю…');
      } else if (ev.event === 'progress') {
        received += Number(ev.chunk) || 0;
        setProgress(downloadLine(received, total));
      } else if (ev.event === 'finished') {
        setProgress('Устанавливаю…');
      }
    });
    installed = true;
    installing = 'Перезапускаю…';
    drawBoxes();
    await relaunch();
    return { relaunched: true };
  } catch (e) {
    const reason = reasonText(e);
    const error = installed
      ? `новая версия установлена, но перезапуск не удался (${reason}) — закройте и снова откройте приложение`
      : reason;
    installing = '';
    update = { ...(update || {}), selfFailed: true, error };
    drawBoxes();
    return { error };
  } finally {
    installRunning = false;
  }
}

handleShell('shell.aboutInfo', (m) => {
  about.version = String(m.version || '');
  about.platform = String(m.platform || '');
  about.arch = String(m.arch || '');
  let seen = null;
  try {
    seen = localStorage.getItem(SEEN_KEY);
    localStorage.setItem(SEEN_KEY, about.version);
  } catch (e) {
    logToHost(`версия: хранилище недоступно — ${reasonText(e)}`);
  }
  if (opensWhatsNew(seen, about.version)) showWhatsNew();
});

handleShell('shell.updateInfo', (m) => {
  if (!acceptsUpdateInfo(m)) return;
  update = { ...m };
  delete update.type;
  drawUpdateRow();
  drawBoxes();
});

handleShell('shell.selfUpdate', async () => {
  logToHost(`обновление по заявке: ${canSelfUpdate() ? 'обновитель есть' : 'обновителя нет'}`);
  const outcome = await installUpdate();
  if (!outcome.relaunched) logToHost(selfUpdateLog(outcome));
});

byId('infoClose').addEventListener('click', () => closeVeil(VEIL));

defineAction('about', showAbout);
defineAction('check_updates', () => {
  showAbout();
  checkNow();
});
defineAction('docs', () => showDocs());
defineAction('shortcuts', () => showDocs('keys'));
defineAction('whats_new', showWhatsNew);
