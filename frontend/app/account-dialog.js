// The account dialog (`accountVeil`): plan and limits, the agent's memory of the user, the
// folders outside projects the agent reads without asking, top-ups, credits and the password;
// and the one-time memory notice (`memVeil`). The host fetches everything and carries out every
// action; the dialog shows it and sends the user's choices.
import { h } from '../common/markup.js';
import {
  NOTE_SECTIONS, TOPUPS, headerLine, mediaTile, memoryEnabled, memoryNote, memoryState, messagesTile, packButtons,
  priceLine, renewal, rub, showsMemoryNotice, tariffTiles, usagePercent, usageValue,
} from './account-rules.js';
import { button, setNote } from './elements.js';
import { toHost } from './host-link.js';
import { confirmText } from './page-dialogs.js';
import { handleShell } from './shell-messages.js';
import { closeVeil, openVeil, openVeilId } from './veil.js';

const VEIL = 'accountVeil';
const byId = (id) => document.getElementById(id);
const action = (name, fields = {}) => toHost({ type: 'shell.accountAction', action: name, ...fields });
const close = () => closeVeil(VEIL);

let renewalAction = '';
let editing = false;

// A button that disables itself until the next refresh of the dialog.
function once(text, className, send, props) {
  const b = button(text, className, () => {
    b.disabled = true;
    send();
  }, props);
  return b;
}

const tile = (caption, valueId, second) => h('div', { class: 'tile a-tile' },
  h('div', { class: 'a-cap' }, caption), h('div', { id: valueId, class: 'a-val' }), second);
const dim = (id, text) => h('div', { id, class: 'a-dim' }, text);
const noteLine = (section) => h('div', { class: 'a-note', 'data-note': section, hidden: true });
const section = (id, title, ...children) => h('section', { id, class: 'section a-sec' },
  h('h3', { class: 'a-h' }, title), ...children);
const explain = (text) => h('p', { class: 'a-text' }, text);

function build() {
  const card = byId(VEIL).querySelector('.card');
  card.className = 'card wide a-card';
  byId(VEIL).setAttribute('aria-labelledby', 'aEmail');
  const head = h('div', { class: 'a-head' },
    h('span', { id: 'aAvatar', class: 'sb-avatar a-avatar' }, '•'),
    h('div', { class: 'a-who' }, h('div', { id: 'aEmail', class: 'a-email' }), dim('aSub')),
    button('Выйти', 'btn', async () => {
      if (await confirmText('Выйти из учётной записи на этом компьютере?')) action('signOut');
    }, { id: 'aSignOut' }),
    button('×', 'toast-x', close, { title: 'Закрыть (Esc)', 'aria-label': 'Закрыть' }));

  const renew = button('', 'btn', async () => {
    if (renewalAction === 'cancel'
      && !(await confirmText('Отменить продление? Тариф продолжит работать до конца оплаченного периода.'))) return;
    renew.disabled = true;
    action(renewalAction);
  }, { id: 'aRenew' });

  const tariff = section('aTariff', 'Тариф и лимиты',
    h('div', { id: 'aPrice', class: 'a-price' }),
    h('div', { class: 'a-tiles' },
      tile('Тариф', 'aTariffName', dim('aTariffNote')),
      tile('Проекты на серверах', 'aProjects', dim('', 'репозиторий и база на каждый')),
      tile('Хранилище кода', 'aStorage', dim('', 'на серверах платформы')),
      tile('Расход на модели', 'aUsage', h('div', { class: 'a-bar' }, h('span', { id: 'aUsageBar' }))),
      h('div', { id: 'aMsgTile', class: 'tile a-tile', hidden: true },
        h('div', { id: 'aMsgTitle', class: 'a-cap' }), h('div', { id: 'aMsgWin', class: 'a-val' }), dim('aMsgNote'))),
    h('div', { class: 'a-row' }, once('Сменить тариф', 'btn', () => action('changeTariff')), renew),
    noteLine('tariff'));

  const profile = h('textarea', {
    id: 'memProfile', rows: 6, class: 'a-area', 'aria-label': 'Что агент знает о вас',
    placeholder: 'Пока пусто. Агент дописывает сюда то, что вы рассказываете о себе: чем занимается бизнес, какой стиль нравится, как удобнее общаться. Можно написать и самому.',
  });
  profile.addEventListener('input', () => {
    editing = true;
    setNote(byId('memNote'), '', true);
  });
  const toggle = h('input', { type: 'checkbox', id: 'memOn', role: 'switch' });
  toggle.addEventListener('change', () => toHost({ type: 'memory.settings', enabled: toggle.checked }));
  const memory = section('aMemory', 'Память',
    explain('Что агент знает о вас и ваших проектах. В облаке — на любом компьютере и в каждом проекте: профиль ниже и память проектов (папка .zezodo — правила, дизайн, решения). Хранится в России, в зашифрованном виде.'),
    h('label', { class: 'a-switch' }, toggle, ' Хранить память в облаке ', h('span', { id: 'memState', class: 'a-dim' })),
    h('label', { class: 'a-cap', for: 'memProfile' }, 'Что агент знает о вас'),
    profile,
    h('div', { class: 'a-row' },
      button('Сохранить', 'btn primary', () => toHost({ type: 'memory.saveProfile', text: profile.value }), { id: 'memSave' }),
      h('span', { id: 'memNote', class: 'a-note', hidden: true }),
      button('Удалить всё из облака', 'btn danger', async () => {
        if (!(await confirmText('Удалить из облака профиль и память всех проектов? На этом компьютере файлы проектов останутся.'))) return;
        editing = false;
        toHost({ type: 'memory.deleteAll' });
      }, { id: 'memDelete' })));

  const outside = section('aOutside', 'Папки вне проекта',
    explain('Папки, которые агент читает без вопроса: вы ответили «Всегда для этой папки». Хранится только на этом компьютере. Забудете — агент снова спросит.'),
    h('ul', { id: 'outsideList', class: 'a-list' }),
    h('div', { class: 'a-row' }, button('Забыть все', 'btn danger', async () => {
      if (await confirmText('Забыть все разрешённые папки? Агент снова будет спрашивать про каждую.')) {
        toHost({ type: 'outside.forget', all: true });
      }
    }, { id: 'outsideAll', hidden: true })));

  const limits = section('aLimits', 'Пополнение',
    explain('Токены докупаются к текущему тарифу и расходуются в этом же периоде. Оплата картой, чек придёт на почту.'),
    h('div', { class: 'a-row' }, ...TOPUPS.map((packRub) => once(`+${rub(packRub)}`, 'btn', () => action('topup', { packRub })))),
    noteLine('limits'));

  const media = section('aMedia', 'Картинки и презентации',
    explain('Лимит тарифа обновляется с новым периодом — 30 дней с даты оплаты; докупленное не сгорает. «Лучшее качество» — за две картинки; презентация с исследованием — за три кредита, на Zuzir — вдвое.'),
    h('div', { class: 'a-tiles' },
      tile('Картинки в этом периоде', 'aImgLeft', dim('aImgNote')),
      tile('Кредиты презентаций', 'aDeckLeft', dim('aDeckNote'))),
    h('div', { id: 'aPacks', class: 'a-row' }),
    noteLine('media'));
  media.hidden = true;

  const current = h('input', { type: 'password', id: 'aPassOld', placeholder: 'Текущий пароль', 'aria-label': 'Текущий пароль', required: true, autocomplete: 'current-password' });
  const next = h('input', { type: 'password', id: 'aPassNew', placeholder: 'Новый пароль', 'aria-label': 'Новый пароль', required: true, minLength: 8, autocomplete: 'new-password' });
  const form = h('form', { class: 'a-row a-pass' }, current, next, h('button', { type: 'submit', class: 'btn' }, 'Сменить'));
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    action('password', { current: current.value, next: next.value });
    current.value = '';
    next.value = '';
  });
  const password = section('aPassword', 'Пароль', form, noteLine('password'));

  card.replaceChildren(head, h('div', { id: 'aErr', class: 'a-err', role: 'alert', hidden: true }),
    tariff, memory, outside, limits, media, password);
}

function applyNote(note) {
  if (!note || !NOTE_SECTIONS.includes(note.section)) return;
  const line = byId(VEIL).querySelector(`[data-note="${note.section}"]`);
  setNote(line, typeof note.text === 'string' ? note.text : '', note.ok);
}

function fill(m) {
  const err = byId('aErr');
  err.hidden = !m.error;
  err.textContent = m.error ? `Не удалось загрузить учётную запись: ${m.error}` : '';
  const account = m.account || {};
  const head = headerLine(account);
  byId('aAvatar').textContent = head.avatar;
  byId('aEmail').textContent = head.email;
  byId('aSub').textContent = head.sub;
  byId('aPrice').textContent = priceLine(account);
  const tiles = tariffTiles(account);
  byId('aTariffName').textContent = tiles.name;
  byId('aTariffNote').textContent = tiles.note;
  byId('aProjects').textContent = tiles.projects;
  byId('aStorage').textContent = tiles.storage;
  byId('aUsage').textContent = usageValue(m.usage);
  byId('aUsageBar').style.width = `${usagePercent(m.usage)}%`;
  const messages = messagesTile(m.usage && m.usage.messages);
  byId('aMsgTile').hidden = !messages;
  if (messages) {
    byId('aMsgTitle').textContent = messages.title;
    byId('aMsgWin').textContent = messages.value;
    byId('aMsgNote').textContent = messages.note;
  }
  const renew = renewal(account);
  renewalAction = renew ? renew.action : '';
  byId('aRenew').hidden = !renew;
  if (renew) byId('aRenew').textContent = renew.label;
  byId('aMedia').hidden = !m.media;
  if (m.media) {
    for (const [key, id] of [['images', 'aImg'], ['credits', 'aDeck']]) {
      const t = mediaTile(m.media[key]);
      byId(`${id}Left`).textContent = t.value;
      byId(`${id}Note`).textContent = t.note;
    }
    byId('aPacks').replaceChildren(...packButtons(m.media.packs)
      .map((p) => once(p.label, 'btn', () => action('mediaPack', { pack: p.id }))));
  }
  for (const b of byId(VEIL).querySelectorAll('button')) b.disabled = false;
  applyNote(m.note);
}

handleShell('shell.accountInfo', (m) => {
  if (m.signedOut) {
    close();
    return;
  }
  fill(m);
  if (openVeilId() !== VEIL) {
    toHost({ type: 'memory.get' });
    openVeil(VEIL);
  }
});

handleShell('shell.accountNote', (m) => applyNote(m.note));

handleShell('shell.memory', (m) => {
  byId('memOn').checked = memoryEnabled(m);
  byId('memState').textContent = memoryState(m);
  if (!editing || m.deleted) byId('memProfile').value = typeof m.profile === 'string' ? m.profile : '';
  if (m.saved || m.deleted) editing = false;
  const note = memoryNote(m);
  setNote(byId('memNote'), note, Boolean(m.saved || m.deleted));
  if (showsMemoryNotice(m)) openVeil('memVeil', { focus: byId('memOk') });
});

handleShell('shell.outsideGrants', (m) => {
  const items = Array.isArray(m.items) ? m.items : [];
  const list = byId('outsideList');
  if (items.length === 0) {
    list.replaceChildren(h('li', { class: 'a-dim' }, 'Пока нет — агент спрашивает про каждую папку.'));
  } else {
    list.replaceChildren(...items.map((item) => h('li', { class: 'a-folder' },
      h('code', { title: String(item.path || '') }, String(item.label || item.path || '')),
      once('Забыть', 'btn', () => toHost({ type: 'outside.forget', path: item.path })))));
  }
  byId('outsideAll').hidden = items.length < 2;
});

function buildNotice() {
  const card = byId('memVeil').querySelector('.card');
  byId('memVeil').setAttribute('aria-labelledby', 'memTitle');
  const answer = (fields) => () => {
    closeVeil('memVeil');
    toHost({ type: 'memory.settings', noticeSeen: true, ...fields });
  };
  card.replaceChildren(
    h('h2', { id: 'memTitle', class: 'dlg-title' }, 'Агент теперь помнит вас'),
    h('p', { class: 'a-text' }, 'Чтобы не объяснять заново в каждом проекте и на каждом компьютере, Zorevo RI хранит в облаке:'),
    h('ul', { class: 'a-text' },
      h('li', {}, 'профиль — что агент узнал о вас: бизнес, вкусы, как удобнее общаться;'),
      h('li', {}, 'память проектов — папку .zezodo: правила, дизайн, принятые решения.')),
    h('p', { class: 'a-dim' }, 'Данные хранятся в России, в зашифрованном виде. Посмотреть, поправить, выключить или удалить — «Учётная запись → Память».'),
    h('div', { class: 'a-row end' },
      button('Выключить', 'btn', answer({ enabled: false }), { id: 'memOff' }),
      button('Хорошо', 'btn primary', answer({}), { id: 'memOk' })));
}

build();
buildNotice();
