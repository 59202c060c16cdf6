// The route line (which model took the task) and picture results.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { append, clearStart } from './feed.js';
import { setStage } from './status-line.js';
import { scrollBottom } from './scroll.js';
import { showWaiting } from './waiting.js';
import { currentModes } from './controls.js';
import { planRoute } from './plan-card.js';

const str = (v) => (typeof v === 'string' ? v : '');
const clean = (s) => s.replace(/[<>&]/g, '');

export function onRoute(msg) {
  if (S.planLive) {
    planRoute(msg.text);
    return;
  }
  setStage('Выбрана модель — начинаю');
  clearStart();
  const [model, ...why] = str(msg.text).split(' · ');
  const reason = clean(why.join(' · '));
  const local = msg.local === true;
  append(h('div', { class: `route${local ? ' local' : ''}` }, h('span', { class: 'dot' }), h('b', {}, clean(model)),
    reason ? ` — ${reason}` : '', local ? ' · без расхода средств' : ''));
  scrollBottom();
  showWaiting();
}

function ratio(aspect) {
  const m = /^(\d+(?:\.\d+)?):(\d+(?:\.\d+)?)$/.exec(str(aspect));
  return m && Number(m[2]) > 0 ? `${m[1]} / ${m[2]}` : '';
}

// `image` messages and restored "image" entries.
export function imageCard({ url, path, prompt, aspect }) {
  clearStart();
  const img = h('img', { src: str(url), alt: str(prompt), title: 'Открыть отдельно' });
  if (ratio(aspect)) img.style.aspectRatio = ratio(aspect);
  img.addEventListener('click', () => send('shell.external', { url: str(url) }));
  const place = h('button', { type: 'button', class: 'lime' }, 'Поставить на сайт');
  place.addEventListener('click', () => {
    S.pendingKind = 'site';
    S.pendingText = `Поставь на сайт картинку ${str(path)} — `;
    send('newTab');
  });
  const again = h('button', { type: 'button' }, 'Ещё вариант');
  again.addEventListener('click', () => {
    if (str(prompt)) send('send', { text: str(prompt), ...currentModes(), kind: 'image', kindOpts: S.kindOpts });
  });
  append(h('div', { class: 'image-card' }, img, h('div', { class: 'img-path' }, str(path)), h('div', { class: 'img-acts' }, place, again)));
  scrollBottom(true);
}
