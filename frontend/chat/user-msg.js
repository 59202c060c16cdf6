// The user's message: attachments above, folded code and long tails, links, and a hover row
// with copy and edit. Every piece of the text is inserted as text.
import { flash, icon } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { userPieces, linkTokens, isAutoTask } from './user-text.js';
import { putText } from './composer-field.js';

export function chip(title, body) {
  const box = h('pre', { class: 'chip-body' }, body.endsWith('\n') ? body.slice(0, -1) : body);
  const el = h('div', { class: 'chip' },
    h('button', { type: 'button', class: 'chip-head' }, h('span', { class: 'caret' }, icon('chevron')),
      h('span', {}, icon('doc')), h('span', { class: 'chip-title' }, title)), box);
  el.firstChild.addEventListener('click', () => el.classList.toggle('open'));
  return el;
}

const linked = (text) =>
  linkTokens(text).map((t) => (t.url ? h('a', { class: 'ln', 'data-url': t.url }, t.text) : t.text));

function fileView(file) {
  const name = typeof file.name === 'string' ? file.name : '';
  if (file.kind === 'image' && typeof file.url === 'string' && file.url) {
    const img = h('img', { class: 'thumb', src: file.url, alt: name || 'картинка', title: `${name} — щелчок: крупно` });
    img.addEventListener('click', () => img.classList.toggle('wide'));
    return img;
  }
  const icon = file.kind === 'image' ? '🖼 ' : file.kind === 'element' ? '◎ ' : '📄 ';
  return h('span', { class: 'file-chip', title: name }, icon + name.split('/').pop());
}

export function renderUser(el, text, { auto, attach, files }) {
  const src = String(text ?? '');
  const isAuto = isAutoTask(src, auto);
  const bubble = h('div', { class: 'bubble' });
  if (isAuto) {
    el.classList.add('auto');
    bubble.append(h('div', { class: 'auto-label' }, 'Студия'));
  }
  if (Array.isArray(files) && files.length) {
    bubble.append(h('div', { class: 'files' }, ...files.filter((f) => f && typeof f === 'object').map(fileView)));
  }
  for (const piece of userPieces(src)) {
    if (piece.type === 'block') bubble.append(chip(piece.title, piece.body));
    else {
      bubble.append(h('div', { class: 'utext' }, ...linked(piece.text)));
      if (piece.more) bubble.append(chip(`Ещё ${piece.moreCount} стр.`, piece.more));
    }
  }
  if (attach && typeof attach === 'object' && attach.text) bubble.append(chip(String(attach.title || 'Вложение'), String(attach.text)));
  el.append(bubble);
  if (isAuto) return;
  const copy = h('button', { type: 'button', title: 'Скопировать' }, icon('copy'));
  copy.addEventListener('click', () => {
    send('copy', { text: src });
    flash(copy);
  });
  const edit = h('button', { type: 'button', title: 'В поле ввода — поправить и отправить снова' }, icon('pencil'));
  edit.addEventListener('click', () => putText(src));
  el.append(h('div', { class: 'umeta' }, copy, edit));
}
