// The conversation tab strip and the hidden title; `tabs` also decides which conversation's
// messages the page accepts.
import { S } from './state.js';
import { $, icon } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { editTitle } from './title-edit.js';
import { closeSessions, sessionsOpen } from './sessions-list.js';

const str = (v) => (typeof v === 'string' ? v : '');

export function onTabs(msg) {
  S.sid = msg.active === undefined || msg.active === null ? '' : String(msg.active);
  const items = (Array.isArray(msg.items) ? msg.items : []).filter((t) => t && typeof t === 'object');
  const tabs = items.map((t) => {
    const id = String(t.id);
    const name = h('span', { class: 'tab-name', title: str(t.title) }, str(t.title));
    const close = h('span', { class: 'tab-x', title: 'Закрыть вкладку', role: 'button' }, '✕');
    const tab = h('div', { class: `tab${id === S.sid ? ' active' : ''}`, role: 'tab' }, h('span', {}, icon('bubble')), name, close);
    tab.addEventListener('click', (e) => {
      if (close.contains(e.target)) send('closeTab', { id });
      else if (name.contentEditable !== 'true') send('switchTab', { id });
    });
    name.addEventListener('dblclick', () => {
      if (id !== S.sid) return;
      editTitle(name, {
        fallback: (old) => old,
        onDone: (title, old) => title !== old && send('rename', { title }),
      });
    });
    return tab;
  });
  $('tabs').replaceChildren(...tabs);
  $('tabs').querySelector('.active')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

export function setTitle(text) {
  $('title').textContent = typeof text === 'string' && text ? text : 'Новая беседа';
}

export function installTabs() {
  $('newTab').addEventListener('click', () => send('newTab'));
  $('chats').addEventListener('click', () => (sessionsOpen() ? closeSessions() : send('history')));
  $('title').addEventListener('dblclick', () => {
    editTitle($('title'), {
      fallback: () => 'Новая беседа',
      onDone: (title) => send('rename', { title }),
      onCancel: () => send('ready'),
    });
  });
}
