// The account row, the sign-in form and the account dialog without the page: what each line
// reads for the host's data, and which message a form sends. No DOM: node --test loads this file.

const NBSP = '\u00a0';

const str = (v) => (typeof v === 'string' ? v : '');
const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

// 1234567 → "1 234 567", grouped as in Russian with non-breaking spaces.
export function grouped(n) {
  const whole = Math.round(num(n));
  const digits = String(Math.abs(whole)).replace(/\B(?=(\d{3})+(?!\d))/g, NBSP);
  return whole < 0 ? `-${digits}` : digits;
}

export const rub = (n) => `${grouped(n)} ₽`;

// The first letter of the address, or "•" without one.
export function avatarLetter(...candidates) {
  for (const c of candidates) {
    const t = str(c).trim();
    if (t) return [...t][0].toUpperCase();
  }
  return '•';
}

export const tariffName = (tariff) => (str(tariff) ? `Тариф ${tariff}` : '');

// The amount spent in a usage text: what follows "использовано" up to the " (" of the share.
export function usageAmount(text) {
  const m = /использовано\s+(.+?)\s+\(/.exec(str(text));
  return m ? m[1] : '';
}

export const planLine = (name, amount) => [name, amount].filter(Boolean).join(' · ');

// The account row for a `shell.account`: { avatar, email, plan }.
export function accountRow(m, amount = '') {
  const email = m && m.signedIn ? str(m.email) : '';
  return {
    avatar: email ? avatarLetter(email) : '•',
    email: email || 'Войти',
    plan: planLine(m && m.signedIn ? tariffName(m.tariff) : '', amount),
  };
}

// The sign-in form by mode.
export const FORM_TEXTS = {
  login: {
    title: 'Вход в Zorevo RI',
    submit: 'Войти',
    password: 'Пароль',
    autocomplete: 'current-password',
    minLength: 0,
  },
  register: {
    title: 'Создайте учётную запись',
    lead: 'Бесплатный тариф без карты. Письмо с подтверждением придёт на почту — перейдите по ссылке, и вход откроется сам.',
    submit: 'Создать учётную запись',
    password: 'Пароль — не короче 8 символов',
    autocomplete: 'new-password',
    minLength: 8,
  },
};

export const loginLead = (siteName) => `Учётная запись ${siteName} — тариф и ключ доступа подтянутся сами.`;

// The mode at start: "login" once anyone has signed in on this computer.
export const startMode = (seen) => (seen === '1' ? 'login' : 'register');

// What submitting the form does: { error } or { message }.
export function submitForm({ mode, name, email, password, agree, bridge }) {
  if (!bridge) {
    return { error: 'Окно не связано с приложением — переустановите Zorevo RI.' };
  }
  const address = str(email).trim();
  const pass = str(password);
  if (!address || !pass) return { error: 'Введите почту и пароль' };
  if (mode === 'register') {
    if (pass.length < 8) return { error: 'Пароль должен быть не короче 8 символов' };
    if (!agree) return { error: 'Отметьте согласие с соглашением и политикой — без него учётную запись не создать' };
    return { message: { type: 'shell.register', name: str(name).trim(), email: address, password: pass } };
  }
  return { message: { type: 'shell.login', email: address, password: pass } };
}

export const NO_ANSWER = 'Нет ответа от приложения. Попробуйте ещё раз — если снова тишина, полностью закройте Zorevo RI и откройте заново.';
export const SIGNING_IN = 'Входим…';

// Where a failure text goes: the pane the user is on, or the form after a refused wait.
export const failurePane = (pane) => (pane === 'forgot' ? 'forgot' : 'form');

export const AUTH_STATES = {
  pending: 'Ждём подтверждения…',
  pendingTimeout: 'Подтверждение не пришло. Отправьте письмо ещё раз или вернитесь назад.',
  resent: 'Письмо отправлено ещё раз — проверьте и «Спам».',
};

// --- The account dialog ---

export function headerLine(account) {
  const a = account || {};
  const info = a.tariffInfo || {};
  return {
    avatar: avatarLetter(a.name, a.email),
    email: str(a.email),
    sub: [str(a.name), str(info.label) || str(a.tariff)].filter(Boolean).join(' · '),
  };
}

export function priceLine(account) {
  const a = account || {};
  const info = a.tariffInfo || {};
  if (info.priceRub !== undefined && info.priceRub !== null && info.priceRub !== '') {
    return `${rub(info.priceRub)} в месяц`;
  }
  return a.tariff === 'free' ? 'Бесплатно' : '';
}

export function storageText(mb) {
  const n = num(mb);
  if (n <= 0) return '—';
  return n >= 1024 ? `${Math.round(n / 1024)} ГБ` : `${Math.round(n)} МБ`;
}

// "Расход: 120 ₽ из 1 000 ₽" → "120 ₽ из 1 000 ₽".
export function usageValue(usage) {
  const text = usage ? str(usage.text) : '';
  if (!text) return '—';
  const at = text.indexOf(':');
  return at < 0 ? text : text.slice(at + 1).replace(/^\s+/, '');
}

export const usagePercent = (usage) => (usage ? Math.round(Math.min(1, Math.max(0, num(usage.ratio))) * 100) : 0);

export function messagesTile(messages) {
  if (!messages || typeof messages !== 'object') return null;
  const part = (p) => `${grouped(p && p.used)} из ${grouped(p && p.limit)}`;
  return {
    title: `Сообщения · ${str(messages.model)}`,
    value: `${part(messages.window)} за 5 часов`,
    note: `${part(messages.week)} за неделю · ${part(messages.period)} за период`,
  };
}

export function tariffTiles(account) {
  const a = account || {};
  const info = a.tariffInfo || {};
  const known = (v) => v !== undefined && v !== null && v !== '';
  return {
    name: str(info.label) || str(a.tariff) || '—',
    note: a.cancelledAt ? 'продление отменено' : '',
    projects: known(info.projects) ? String(info.projects) : '—',
    storage: storageText(info.storageMb),
  };
}

// The renewal button: null when hidden, else its label and action.
export function renewal(account) {
  const a = account || {};
  if (!str(a.tariff) || a.tariff === 'free') return null;
  return a.cancelledAt
    ? { label: 'Возобновить продление', action: 'resume' }
    : { label: 'Отменить продление', action: 'cancel' };
}

export function mediaTile(x) {
  const m = x || {};
  const extra = num(m.extra);
  return {
    value: `осталось ${grouped(m.left)}`,
    note: `лимит ${grouped(m.limit)}${extra ? ` · докуплено ${grouped(extra)}` : ''}`,
  };
}

export function packButtons(packs) {
  if (!packs || typeof packs !== 'object') return [];
  return Object.entries(packs).map(([id, p]) => ({
    id, label: `+${str(p && p.label)} — ${rub(p && p.rub)}`,
  }));
}

export const TOPUPS = [1000, 3000, 5000];

export const NOTE_SECTIONS = ['tariff', 'limits', 'media', 'password'];

// --- Memory ---

const settingsOf = (m) => {
  const s = (m && m.settings) || {};
  return { enabled: s.enabled !== false, noticeSeen: s.noticeSeen !== false };
};

export function memoryState(m) {
  const { enabled } = settingsOf(m);
  if (!m || !m.signedIn) return '— после входа';
  if (!enabled) return '— выключено: только на этом компьютере';
  return m.online ? '— включено' : '— включено, сейчас нет связи: сохраню на этом компьютере';
}

export function memoryNote(m) {
  if (m.deleted) return 'Удалено из облака';
  if (m.saved) return 'Сохранено';
  return str(m.error);
}

export function showsMemoryNotice(m) {
  const { enabled, noticeSeen } = settingsOf(m);
  return Boolean(m && m.signedIn && enabled && !noticeSeen && m.online);
}

export const memoryEnabled = (m) => settingsOf(m).enabled;

// --- Token prompt ---

export function tokenValue(text) {
  const t = str(text).trim();
  return t === '' ? null : t;
}
