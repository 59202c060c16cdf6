// The start screen of an empty conversation: the greeting, the kind tiles or the brief of the
// chosen kind, the lessons, and inside the application the web inbox and the web import.
import { S } from './state.js';
import { $, drawing } from './dom.js';
import { h } from '../common/markup.js';
import { MARK } from './icons.js';
import { send } from './host-link.js';
import { replaceFeed, feed } from './feed.js';
import { defaultOptions, kindById } from './kinds.js';
import { drawControls } from './controls.js';
import { redrawHint } from './hint.js';
import { field, putText } from './composer-field.js';
import { md } from './markdown.js';
import { setOfferedKinds } from './slash-menu.js';
import { LESSONS, WEB_SITE, offeredKinds, lessonsFor, tileLayout, greeting, validImportCode } from './start-rules.js';

const V = { name: '', offered: null, inbox: [], lesson: null, importing: false };

const shown = () => S.empty && Boolean(feed().querySelector(':scope > .start'));

export function showStart() {
  replaceFeed(h('div', { class: 'start' },
    h('div', { class: 'greet' }, h('span', { class: 'mark-box' }, drawing(MARK)), h('span', { class: 'greet-text' }, greeting(V.name))),
    h('div', { class: 'start-body' })));
  S.empty = true;
  drawBody();
  drawControls();
  redrawHint();
  if (S.embedded) send('webInbox.refresh');
}

function redraw() {
  if (shown()) drawBody();
}

// Chooses the kind of work of the conversation (or none), with its options at their defaults.
export function chooseKind(id) {
  S.kind = kindById(id) ? id : null;
  S.kindOpts = S.kind ? defaultOptions(S.kind) : null;
  redraw();
  drawControls();
  redrawHint();
  field().focus();
}

export function onIdentity(msg) {
  if (!('name' in msg)) return;
  V.name = typeof msg.name === 'string' ? msg.name : '';
  const text = feed().querySelector('.start .greet-text');
  if (text) text.textContent = greeting(V.name);
}

export function onKinds(msg) {
  V.offered = Array.isArray(msg.items) ? msg.items : null;
  setOfferedKinds(V.offered);
  if (!S.kind) redraw();
}

export function onWebInbox(msg) {
  V.inbox = Array.isArray(msg.items) ? msg.items.filter((i) => i && typeof i.id === 'string') : [];
  if (!S.kind) redraw();
}

function drawBody() {
  const body = feed().querySelector('.start .start-body');
  if (!body) return;
  const kind = kindById(S.kind);
  if (kind) {
    body.replaceChildren(...brief(kind));
    return;
  }
  const kinds = offeredKinds(V.offered);
  body.replaceChildren(
    ...(S.embedded ? V.inbox.map(inboxCard) : []),
    tiles(kinds),
    V.lesson ? lessonBox(V.lesson) : lessonsRow(kinds),
    S.embedded ? webImport() : null,
  );
}

function art(kind) {
  return h('img', { class: `art art-${kind.art}`, src: `assets/tiles/${kind.art}.svg`, alt: '', draggable: 'false' });
}

function heading(kind) {
  return h('div', { class: 'tile-head' }, ...kind.heading.flatMap((line, i) => (i ? [h('br'), line] : [line])));
}

function tiles(kinds) {
  const layout = tileLayout(kinds.length);
  const grid = h('div', { class: `tiles${layout.big ? ' has-big' : ''}`, style: `grid-template-columns: ${layout.columns}` });
  kinds.forEach((id, i) => {
    const kind = kindById(id);
    const tile = h('button', { type: 'button', class: `tile tile-${id}${i === 0 ? ' first' : ''}${i === 0 && layout.big ? ' big' : ''}`,
      'aria-label': kind.title, 'data-kind': id, onclick: () => chooseKind(id) },
    heading(kind), h('div', { class: 'tags' }, kind.tags.map((t) => h('span', { class: 'tag' }, t))), art(kind));
    tile.style.background = kind.colour;
    tile.style.color = kind.ink;
    grid.append(tile);
  });
  return grid;
}

function brief(kind) {
  const panel = h('div', { class: `brief brief-${kind.id}` },
    h('button', { type: 'button', class: 'brief-back', onclick: () => chooseKind(null) }, '← Другие варианты'),
    h('div', { class: 'brief-title' }, kind.title),
    h('div', { class: 'brief-about' }, kind.about),
    kind.options.map((option) => h('div', { class: 'brief-option' },
      h('div', { class: 'brief-label' }, option.label),
      h('div', { class: 'pills' }, option.values.map(([value, label]) => {
        const on = String(S.kindOpts?.[option.id]) === value;
        return h('button', { type: 'button', class: `pill${on ? ' on' : ''}`, 'aria-pressed': String(on),
          'data-option': option.id, 'data-value': value, onclick: () => setOption(option.id, value) }, label);
      })))),
    art(kind));
  panel.style.background = kind.colour;
  panel.style.color = kind.ink;
  return [panel, h('div', { class: 'examples-head' }, 'Например'),
    h('div', { class: 'examples' }, kind.examples.map((text) =>
      h('button', { type: 'button', class: 'example', onclick: () => putText(text) }, text)))];
}

function setOption(option, value) {
  if (!S.kindOpts) return;
  S.kindOpts = { ...S.kindOpts, [option]: value };
  redraw();
  drawControls();
}

function lessonsRow(kinds) {
  return h('div', { class: 'lessons' }, h('span', { class: 'lessons-head' }, 'С чего начать'),
    lessonsFor(kinds).map((lesson) => h('button', { type: 'button', class: 'lesson', 'data-lesson': lesson.id,
      onclick: () => { V.lesson = lesson.id; redraw(); } }, lesson.title)));
}

function lessonBox(id) {
  const lesson = LESSONS.find((l) => l.id === id);
  const text = h('div', { class: 'lesson-text', html: md(lesson.text) });
  return h('div', { class: 'lesson-box' },
    h('div', { class: 'lesson-top' }, h('b', {}, lesson.title),
      h('button', { type: 'button', class: 'x', title: 'Закрыть', onclick: () => { V.lesson = null; redraw(); } }, '✕')),
    text,
    lesson.tryText ? h('button', { type: 'button', class: 'lime try', onclick: () => tryLesson(lesson) }, 'Попробовать') : null);
}

function tryLesson(lesson) {
  V.lesson = null;
  if (lesson.kind) chooseKind(lesson.kind);
  else redraw();
  putText(lesson.tryText);
}

function inboxCard(item) {
  return h('div', { class: 'inbox-card' },
    h('div', { class: 'inbox-caption' }, `Беседа с сайта ${WEB_SITE}`),
    h('div', { class: 'inbox-title' }, String(item.title ?? '')),
    h('button', { type: 'button', class: 'lime', onclick: () => {
      dropInbox(item.id);
      send('webImport', { id: item.id });
    } }, 'Открыть'),
    h('button', { type: 'button', class: 'x', title: 'Скрыть', onclick: () => {
      dropInbox(item.id);
      send('webInbox.hide', { id: item.id });
    } }, '✕'));
}

function dropInbox(id) {
  V.inbox = V.inbox.filter((i) => i.id !== id);
  redraw();
}

function webImport() {
  if (!V.importing) {
    return h('button', { type: 'button', class: 'import-open', onclick: () => {
      V.importing = true;
      redraw();
      $('importCode')?.focus();
    } }, 'Продолжить беседу с сайта');
  }
  const input = h('input', { id: 'importCode', class: 'import-code', maxlength: '9', placeholder: 'K7P4QX', autocomplete: 'off', spellcheck: 'false' });
  const form = h('form', { class: 'import-form' },
    h('label', { for: 'importCode' }, 'Код с сайта'), input,
    h('button', { type: 'submit', class: 'lime' }, 'Открыть'),
    h('button', { type: 'button', class: 'x', title: 'Закрыть', onclick: () => { V.importing = false; redraw(); } }, '✕'),
    h('div', { class: 'import-note' }, `Код показан на ${WEB_SITE} после «Собрать в Zorevo RI». Откроется новый проект с той же задачей, текстами и выбором.`));
  input.addEventListener('input', () => input.classList.remove('invalid'));
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    if (!validImportCode(input.value)) {
      input.classList.add('invalid');
      input.focus();
      return;
    }
    const code = input.value;
    V.importing = false;
    redraw();
    send('webImport', { code });
  });
  return form;
}

// Inside the application the inbox is asked again whenever the window comes back to the front.
export function installStartScreen() {
  window.addEventListener('focus', () => {
    if (S.embedded && shown()) send('webInbox.refresh');
  });
}
