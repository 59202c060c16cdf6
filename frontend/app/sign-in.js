// The sign-in card (`login`) and the account row at the foot of the side bar. The host talks to
// the service; the card collects the fields, shows progress and errors and follows the host's
// answers. It cannot be dismissed: it goes only when the host says a user is signed in.
import { h } from '../common/markup.js';
import {
  AUTH_STATES, FORM_TEXTS, NO_ANSWER, SIGNING_IN, accountRow, failurePane, loginLead, planLine, startMode, submitForm,
  tariffName as nameOfTariff, usageAmount,
} from './account-rules.js';
import { runAction } from './actions.js';
import { button } from './elements.js';
import { toHost } from './host-link.js';
import { emit, on } from './hub.js';
import { appLogo } from './logo.js';
import { nativeBridge } from './native.js';
import { LICENSE_URL, PRIVACY_URL, SITE_NAME } from './settings.js';
import { handleShell } from './shell-messages.js';

const SEEN_KEY = 'kv.authSeen';
const BUSY_MS = 20000;

const byId = (id) => document.getElementById(id);

function seen() {
  try {
    return localStorage.getItem(SEEN_KEY);
  } catch {
    return null;
  }
}

let mode = startMode(seen());
let pane = 'form';
let busyTimer = 0;
let tariffName = '';
let lastAmount = '';

const external = (url) => (e) => {
  e.preventDefault();
  toHost({ type: 'shell.external', url });
};
const link = (text, onClick, id) => {
  const a = h('a', { href: '#', id, class: 'l-link' }, text);
  a.addEventListener('click', (e) => {
    e.preventDefault();
    onClick(e);
  });
  return a;
};
const input = (id, props) => h('input', { id, spellcheck: 'false', ...props });

function build() {
  const card = byId('login').querySelector('.card');
  card.classList.add('login-card');
  card.setAttribute('aria-labelledby', 'lTitle');
  const tab = (which, text) => {
    const b = button(text, 'l-tab', () => setMode(which), { role: 'tab', 'data-mode': which });
    return b;
  };
  const form = h('form', { id: 'loginForm', class: 'l-pane', 'data-pane': 'form', noValidate: true },
    h('h2', { id: 'lTitle', class: 'dlg-title' }),
    h('p', { id: 'lLead', class: 'l-lead' }),
    h('div', { class: 'l-tabs', role: 'tablist' }, tab('register', 'Регистрация'), tab('login', 'Вход')),
    input('lName', { type: 'text', placeholder: 'Как к вам обращаться', maxLength: 60, autocomplete: 'name', 'aria-label': 'Имя' }),
    input('lEmail', { type: 'email', placeholder: 'Почта', autocomplete: 'email', 'aria-label': 'Почта' }),
    input('lPass', { type: 'password', 'aria-label': 'Пароль' }),
    h('div', { id: 'lErr', class: 'l-err', role: 'alert' }),
    h('button', { type: 'submit', id: 'lGo', class: 'btn primary l-go' }),
    h('div', { id: 'lForgotRow', class: 'l-row' }, link('Забыли пароль?', openForgot)),
    h('label', { id: 'lAgreeRow', class: 'l-agree' },
      h('input', { type: 'checkbox', id: 'lAgree' }),
      ' Принимаю ', link('лицензионное соглашение', external(LICENSE_URL)),
      ' и ', link('политику конфиденциальности', external(PRIVACY_URL))),
  );
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    submit();
  });
  const forgot = h('form', { id: 'forgotForm', class: 'l-pane', 'data-pane': 'forgot', noValidate: true, hidden: true },
    h('h2', { class: 'dlg-title' }, 'Восстановление пароля'),
    h('p', { class: 'l-lead' }, 'Укажите почту учётной записи — пришлём ссылку для смены пароля.'),
    input('fEmail', { type: 'email', placeholder: 'Почта', autocomplete: 'email', 'aria-label': 'Почта' }),
    h('div', { id: 'fErr', class: 'l-err', role: 'alert' }),
    h('div', { id: 'fOk', class: 'l-ok', hidden: true }, 'Если такая почта есть в системе, письмо со ссылкой уже в пути. Загляните и в «Спам».'),
    h('button', { type: 'submit', class: 'btn primary l-go' }, 'Отправить ссылку'),
    h('div', { class: 'l-row' }, link('← Назад ко входу', back)),
  );
  forgot.addEventListener('submit', (e) => {
    e.preventDefault();
    byId('fErr').textContent = '';
    byId('fOk').hidden = true;
    toHost({ type: 'shell.forgot', email: byId('fEmail').value.trim() });
  });
  const pending = h('div', { class: 'l-pane', 'data-pane': 'pending', hidden: true },
    h('h2', { class: 'dlg-title' }, 'Проверьте почту'),
    h('p', { class: 'l-lead' }, 'Письмо со ссылкой отправлено на ', h('b', { id: 'pEmail' }, '—'),
      '. Откройте его и нажмите «Подтвердить почту» — вход продолжится здесь сам, окно можно не закрывать.'),
    h('div', { class: 'l-wait' }, h('span', { class: 'spin', 'aria-hidden': 'true' }),
      h('span', { id: 'pState' }, AUTH_STATES.pending)),
    h('div', { id: 'pErr', class: 'l-err', role: 'alert' }),
    h('div', { class: 'l-row' },
      link('Письма нет? Отправить ещё раз', () => {
        byId('pErr').textContent = '';
        toHost({ type: 'shell.resend', email: byId('pEmail').textContent });
      }, 'pResend'),
      link('← Назад', back)),
  );
  card.replaceChildren(h('div', { class: 'l-logo' }, appLogo(44)), form, forgot, pending);
}

function setMode(next) {
  mode = next;
  const t = FORM_TEXTS[mode];
  byId('lTitle').textContent = t.title;
  byId('lLead').textContent = mode === 'login' ? loginLead(SITE_NAME) : t.lead;
  for (const b of byId('loginForm').querySelectorAll('.l-tab')) {
    const on = b.dataset.mode === mode;
    b.classList.toggle('on', on);
    b.setAttribute('aria-selected', String(on));
  }
  byId('lName').hidden = mode !== 'register';
  byId('lAgreeRow').hidden = mode !== 'register';
  byId('lForgotRow').hidden = mode !== 'login';
  byId('lGo').textContent = t.submit;
  const pass = byId('lPass');
  pass.placeholder = t.password;
  pass.autocomplete = t.autocomplete;
  if (t.minLength) pass.minLength = t.minLength;
  else pass.removeAttribute('minlength');
  byId('lErr').textContent = '';
}

function showPane(name) {
  pane = name;
  for (const p of byId('login').querySelectorAll('.l-pane')) p.hidden = p.dataset.pane !== name;
}

function setBusy(on) {
  clearTimeout(busyTimer);
  busyTimer = 0;
  for (const c of byId('login').querySelectorAll('button, input')) c.disabled = on;
  if (!on) return;
  busyTimer = setTimeout(() => {
    setBusy(false);
    const err = byId('lErr');
    if (err.textContent === '' || err.textContent === SIGNING_IN) err.textContent = NO_ANSWER;
  }, BUSY_MS);
}

function showCard(on) {
  const veil = byId('login');
  if (veil.classList.contains('on') === on) return;
  veil.classList.toggle('on', on);
  if (on) {
    const first = pane === 'form' ? byId('lEmail') : veil.querySelector(`[data-pane="${pane}"] input, [data-pane="${pane}"] a`);
    if (first) first.focus({ preventScroll: true });
  } else if (veil.contains(document.activeElement)) {
    document.activeElement.blur();
  }
}

function submit() {
  const err = byId('lErr');
  err.textContent = '';
  const result = submitForm({
    mode,
    name: byId('lName').value,
    email: byId('lEmail').value,
    password: byId('lPass').value,
    agree: byId('lAgree').checked,
    bridge: Boolean(nativeBridge()),
  });
  if (result.error) {
    err.textContent = result.error;
    return;
  }
  toHost(result.message);
  err.textContent = SIGNING_IN;
  setBusy(true);
}

function openForgot() {
  byId('fEmail').value = byId('lEmail').value.trim();
  byId('fErr').textContent = '';
  byId('fOk').hidden = true;
  showPane('forgot');
  byId('fEmail').focus({ preventScroll: true });
}

function back() {
  toHost({ type: 'shell.authCancel' });
  setBusy(false);
  showPane('form');
}

function fail(text) {
  if (!text) return;
  if (pane === 'pending') showPane('form');
  byId(failurePane(pane) === 'forgot' ? 'fErr' : 'lErr').textContent = text;
}

const AUTH = {
  pending: (m) => {
    byId('lPass').value = '';
    byId('pEmail').textContent = typeof m.email === 'string' && m.email ? m.email : '—';
    byId('pErr').textContent = '';
    byId('pState').textContent = AUTH_STATES.pending;
    showPane('pending');
    showCard(true);
  },
  pendingTimeout: () => { byId('pState').textContent = AUTH_STATES.pendingTimeout; },
  resent: () => { byId('pState').textContent = AUTH_STATES.resent; },
  forgotSent: () => { byId('fOk').hidden = false; },
  error: (m) => fail(typeof m.text === 'string' && m.text ? m.text : 'Не получилось. Попробуйте ещё раз.'),
};

function drawRow(m) {
  const row = accountRow(m, lastAmount);
  byId('avatar').textContent = row.avatar;
  byId('email').textContent = row.email;
  byId('tariff').textContent = row.plan;
}

handleShell('shell.account', (m) => {
  setBusy(false);
  tariffName = m.signedIn ? nameOfTariff(m.tariff) : '';
  emit('signed-in', Boolean(m.signedIn));
  drawRow(m);
  showCard(!m.signedIn);
  if (m.signedIn) {
    try {
      localStorage.setItem(SEEN_KEY, '1');
    } catch {
      /* the next start opens on registration */
    }
    byId('lPass').value = '';
    showPane('form');
  } else if (typeof m.error === 'string') {
    fail(m.error);
  }
});

handleShell('shell.auth', (m) => {
  const handle = AUTH[m.stage];
  if (!handle) return;
  setBusy(false);
  handle(m);
});

on('usage', (m) => {
  const text = typeof m.text === 'string' ? m.text : '';
  lastAmount = usageAmount(text);
  byId('account').title = text;
  byId('tariff').textContent = planLine(tariffName, lastAmount);
});

byId('account').addEventListener('click', () => runAction('settings'));

build();
setMode(mode);
showCard(true);
