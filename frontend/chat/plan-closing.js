// The boxes that close a plan's work: the offer to publish (or to finish what the review found
// undone) and the admin login of the made site, whose password never comes to the page.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { append, clearStart } from './feed.js';
import { send } from './host-link.js';
import { scrollBottom } from './scroll.js';
import { currentModes } from './controls.js';
import { setCardStage } from './plan-card.js';

const str = (v) => (typeof v === 'string' ? v : '');

const onceButton = (label, cls, fn) => {
  const b = h('button', { type: 'button', class: cls }, label);
  b.addEventListener('click', () => {
    b.disabled = true;
    fn();
  });
  return b;
};

export function onOffer(msg) {
  clearStart();
  const publish = msg.publish === true;
  const box = h('div', { class: `plan-box ${publish ? 'good' : 'warn'}` });
  if (publish) {
    box.append(h('div', {}, 'Всё проверено — проект готов к публикации.'));
  } else {
    box.append(h('div', {}, `${str(msg.text) || 'Не всё готово'}. Доделаю по сверке — продолжу с того же места.`));
  }
  const acts = h('div', { class: 'plan-acts' });
  if (!publish) {
    acts.append(onceButton('Доделать', 'lime', () =>
      send('send', { text: 'продолжай: доделай то, что сверка отметила недоделанным', ...currentModes() })));
  }
  if (str(msg.previewUrl)) {
    const preview = h('button', { type: 'button', class: 'plain-btn' }, 'Открыть предпросмотр');
    preview.addEventListener('click', () => send('preview'));
    acts.append(preview);
  }
  if (publish) acts.append(onceButton('Опубликовать', 'lime', () => send('publish')));
  if (acts.childNodes.length) box.append(acts);
  append(box);
  if (publish && S.plan) setCardStage(S.plan, 'publish');
  scrollBottom();
}

// live: false for a stored conversation, whose box says the password is hidden.
export function accessBox(msg, live) {
  const access = msg.access && typeof msg.access === 'object' ? msg.access : {};
  const url = str(access.url);
  if (!url) return;
  clearStart();
  const reveal = h('button', { type: 'button', class: 'plain-btn', title: 'Показать пароль администратора в отдельном окне — в переписку он не попадает' }, 'показать');
  reveal.addEventListener('click', () => send('revealSecret', { name: str(access.secretName) || 'ADMIN_PASSWORD' }));
  append(h('div', { class: 'plan-box good access' }, 'Админка: ', h('a', { class: 'ln', 'data-url': url }, url),
    ` · логин: ${str(access.email) || '—'} · `, live ? 'пароль — в разделе Ключи' : '(пароль скрыт — раздел Ключи)', ' ', reveal));
}

export function onAccess(msg) {
  accessBox(msg, true);
  scrollBottom();
}
