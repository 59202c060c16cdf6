// The card of files a turn changed, under its answer.
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { countOf, FORMS } from './plural.js';
import { badgeFor, splitPath } from './file-badges.js';

// ts: the answer's time, and task: the task it answers, by which the host finds the version the
// task saved (versions are timed to the second and captioned with their task).
export function filesCard(changed, ts, task) {
  const when = typeof ts === 'string' && ts !== '' ? { ts } : {};
  if (typeof task === 'string' && task !== '') when.task = task;
  const review = h('button', { type: 'button', class: 'fc-review', title: 'Открыть все изменения' }, 'Просмотр');
  review.addEventListener('click', () => send('review', when));
  const rows = [...changed].map(([path, { added, removed }]) => {
    const badge = badgeFor(path);
    const { folder, name } = splitPath(path);
    const row = h('button', { type: 'button', class: 'fc-row', 'data-path': path, title: 'Показать изменения в файле' },
      h('span', { class: 'fc-badge' }, badge.text), h('span', { class: 'fc-name' }, name), h('span', { class: 'fc-dir' }, folder),
      h('span', { class: 'add' }, `+${added}`), h('span', { class: 'del' }, `−${removed}`));
    if (badge.colour) row.firstChild.style.color = badge.colour;
    row.addEventListener('click', () => send('openDiff', { path, ...when }));
    return row;
  });
  return h('div', { class: 'files-card' },
    h('div', { class: 'fc-head' }, h('span', {}, countOf(changed.size, FORMS.changed)), review), ...rows);
}
