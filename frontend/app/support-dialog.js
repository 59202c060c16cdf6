// Support (`supVeil`): a bug, an idea or a question becomes a filled-in topic on the maker's
// forum, opened in the browser by the host, or a private e-mail to the support address.
import { h } from '../common/markup.js';
import {
  SUPPORT_KINDS, forumPath, infoLine, supportMail, topicBody, topicTitle,
} from './dialog-rules.js';
import { button, dialogHead } from './elements.js';
import { toHost } from './host-link.js';
import { emit, on } from './hub.js';
import { SUPPORT_EMAIL } from './settings.js';
import { handleShell } from './shell-messages.js';
import { label } from './shortcut-labels.js';
import { closeVeil, openVeil } from './veil.js';

const VEIL = 'supVeil';
const byId = (id) => document.getElementById(id);
const close = () => closeVeil(VEIL);

let kind = 'bugs';
let info = null;

const line = () => infoLine(info, byId('supInfo').checked);

function drawInfo() {
  const text = line();
  byId('supInfoText').textContent = text ? `— ${text}` : '';
}

function setKind(next) {
  kind = next;
  for (const b of byId(VEIL).querySelectorAll('.sup-kind')) {
    const chosen = b.dataset.kind === kind;
    b.classList.toggle('on', chosen);
    b.setAttribute('aria-pressed', String(chosen));
  }
  byId('supLabel').textContent = SUPPORT_KINDS[kind].label;
  byId('supText').placeholder = SUPPORT_KINDS[kind].placeholder;
}

function topic() {
  const text = byId('supText').value;
  return { title: topicTitle(kind, text), body: topicBody(kind, text, line()) };
}

function build() {
  const card = byId(VEIL).querySelector('.card');
  card.classList.add('wide');
  byId(VEIL).setAttribute('aria-labelledby', 'supTitle');
  const kinds = Object.entries(SUPPORT_KINDS).map(([id, k]) => button('', 'sup-kind', () => setKind(id), { 'data-kind': id }));
  kinds.forEach((b, i) => {
    const k = Object.values(SUPPORT_KINDS)[i];
    b.append(h('b', {}, k.title), h('span', { class: 'a-dim' }, k.sub));
  });
  const attach = h('input', { type: 'checkbox', id: 'supInfo', checked: true });
  attach.addEventListener('change', drawInfo);
  const forumLink = h('a', { href: '#', class: 'l-link' }, 'Перейти на форум');
  forumLink.addEventListener('click', (e) => {
    e.preventDefault();
    toHost({ type: 'support.forum', path: '/' });
  });
  card.replaceChildren(
    dialogHead('Поддержка', close, 'supTitle'),
    h('p', { class: 'a-dim' }, 'Отвечают команда и основатели Zezodo'),
    h('div', { class: 'sup-kinds' }, ...kinds),
    h('label', { id: 'supLabel', class: 'a-cap', for: 'supText' }),
    h('textarea', { id: 'supText', rows: 5, class: 'a-area' }),
    h('label', { class: 'a-switch' }, attach, ' Приложить версию программы и систему ', h('span', { id: 'supInfoText', class: 'a-dim' })),
    h('div', { class: 'a-row' },
      button('Открыть на форуме', 'btn primary', () => {
        if (!byId('supText').value.trim()) {
          byId('supText').focus();
          return;
        }
        const { title, body } = topic();
        toHost({ type: 'support.forum', path: forumPath(kind, title, body) });
        close();
      }, { id: 'supForum' }),
      button('Закрытое обращение', 'btn', () => {
        const { title, body } = topic();
        toHost({ type: 'shell.external', url: supportMail(SUPPORT_EMAIL, title, body) });
        close();
      }, { id: 'supMail' }),
      forumLink),
    h('p', { class: 'a-dim' }, label('Тема откроется в браузере уже заполненной — проверьте и нажмите «Создать». Скриншот можно вставить прямо в тему (⌘V). Оплата, учётная запись и личные данные — только закрытым обращением, не на форуме.')));
}

function open() {
  openVeil(VEIL, { focus: byId('supText') });
  toHost({ type: 'support.info' });
  setTimeout(() => byId('supText').focus({ preventScroll: true }), 50);
}

handleShell('support.info', (m) => {
  info = { version: String(m.version || ''), os: String(m.os || '') };
  drawInfo();
  emit('support-info', info);
});

// The rating form asks through the hub when it opens without the program information.
on('support-info-wanted', () => {
  if (info) emit('support-info', info);
  else toHost({ type: 'support.info' });
});

build();
setKind('bugs');
drawInfo();
byId('supportBtn').addEventListener('click', open);
