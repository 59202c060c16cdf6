// Publishing's decisions that need no page: the top-bar button's look, the form's checks, the
// texts of the dialog. node --test loads this file.

export const DEFAULT_TITLE =
  'Опубликовать проект в интернете: поддомен с сертификатом, свой домен или свой сервер';
export const DOMAIN_EXAMPLE = 'moy-sait.ru';
export const NAME_ERROR = 'Имя сайта: латиница, цифры и дефис, от 2 до 41 символа';
export const DOMAIN_ERROR = `Домен вида ${DOMAIN_EXAMPLE} — латиницей, без http:// и косой черты`;
export const SSH_ERROR = 'Укажите адрес сервера и каталог на нём';
export const SERVER_NOTE = ' · архив на сервере — студию можно закрыть, публикация доведётся';

// "https://site.example/" → "site.example"
export function bareAddress(url) {
  return String(url || '').replace(/^https?:\/\//, '').replace(/\/$/, '');
}

// The top-bar button for `shell.publishInfo`: hidden, or its label, tooltip and look.
export function buttonLook(info) {
  const m = info || {};
  const busy = typeof m.busy === 'number' && Number.isFinite(m.busy);
  if (!m.can && !m.url && !busy) return { hidden: true, label: 'Опубликовать', title: DEFAULT_TITLE, look: '' };
  if (busy) {
    return {
      hidden: false,
      label: `Публикую ${Math.max(1, Math.round(m.busy))}%`,
      title: 'Идёт публикация — окно публикации можно закрыть, работа продолжится',
      look: 'busy',
    };
  }
  if (m.failed) {
    return {
      hidden: false,
      label: 'Не опубликовано',
      title: 'Прошлая публикация не прошла — откройте, чтобы увидеть причину и починить',
      look: 'failed',
    };
  }
  if (m.url) {
    return {
      hidden: false,
      label: 'В сети',
      title: `Опубликован: ${bareAddress(m.url)} — обновить, свой домен, снять`,
      look: 'live',
    };
  }
  return { hidden: false, label: 'Опубликовать', title: DEFAULT_TITLE, look: '' };
}

export function checkSiteName(raw) {
  const name = String(raw || '').trim().toLowerCase();
  return /^[a-z0-9][a-z0-9-]{1,40}$/.test(name) ? { name } : { error: NAME_ERROR };
}

export function checkDomain(raw) {
  const domain = String(raw || '').trim().toLowerCase().replace(/^https?:\/\//, '').split('/')[0];
  return /^[a-z0-9.-]+\.[a-z]{2,}$/.test(domain) ? { domain } : { error: DOMAIN_ERROR };
}

// A build or site error is the agent's to repair; a plan limit or a missing sign-in is not.
export function canFix(text) {
  const t = String(text || '').toLowerCase();
  const any = (words) => words.some((w) => t.includes(w));
  return any(['сборк', 'build', 'error', 'ошибк', 'failed', 'index.html', 'кодиров']) && !any(['тариф', 'войдите', 'учётн']);
}

export const barWidth = (percent) => Math.min(100, Math.max(3, Number(percent) || 0));

export function progressStep(ev) {
  const step = String(ev.step || '');
  return ev.server && !step.includes('закрыть') ? step + SERVER_NOTE : step;
}

export function doneStep(ev) {
  const head = ev.label ? `${ev.label}: ` : '';
  return head + String(ev.url || '') + (ev.warning ? ` · ${ev.warning}` : '');
}

export const failedStep = (ev) => String(ev.text || '') || 'Публикация не удалась';

// A time as the host gives it (milliseconds, seconds or ISO text) → "5 марта, 09:07".
export function publishedTime(at) {
  let value = at;
  if (typeof value === 'number' && value < 1e12) value *= 1000;
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  const day = new Intl.DateTimeFormat('ru-RU', { day: 'numeric', month: 'long' }).format(date);
  const two = (n) => String(n).padStart(2, '0');
  return `${day}, ${two(date.getHours())}:${two(date.getMinutes())}`;
}

export function liveLabel(published) {
  const where = published.domain ? `Ваш домен ${published.domain}` : 'Поддомен Zezodo';
  return `${where} · опубликован ${publishedTime(published.publishedAt)}`;
}

export function subtitle(state) {
  return state.project
    ? `Проект «${state.project}» — в интернет: адрес с сертификатом, база данных, свой сервер`
    : 'Откройте проект — публикуется он целиком';
}

export function dbText(state) {
  if (!state.db) {
    return 'Сайту нужна база (заявки, корзина, вход)? Подключите PostgreSQL на серверах платформы — строка подключения ляжет в ключи проекта.';
  }
  return 'Подключена: база PostgreSQL на серверах платформы (DATABASE_URL в ключах проекта). ' + (state.app
    ? 'Ключи проекта (.env) уходят на сервер вместе с приложением — так оно получает базу.'
    : 'Сайт из готовых файлов ключи не видит и на сервер их не берёт: база заработает, когда у проекта появится серверная часть.');
}

// The SSH form's values from the state's remembered target.
export function sshFields(state) {
  const ssh = state.ssh || {};
  const text = (v) => (v === undefined || v === null ? '' : String(v));
  return {
    host: text(ssh.host),
    user: text(ssh.user) || 'root',
    port: text(ssh.port),
    keyPath: text(ssh.keyPath),
    remotePath: text(ssh.remotePath) || (state.name ? `/var/www/${state.name}` : ''),
  };
}

// The `publish.ssh` target from the form's fields, or the failure to show.
export function sshTarget(fields) {
  const host = String(fields.host || '').trim();
  const remotePath = String(fields.remotePath || '').trim();
  if (!host || !remotePath) return { error: SSH_ERROR };
  const target = { host, user: String(fields.user || '').trim() || 'root', remotePath };
  const portText = String(fields.port || '').trim();
  const port = portText === '' ? NaN : Number(portText);
  if (Number.isFinite(port)) target.port = port;
  const keyPath = String(fields.keyPath || '').trim();
  if (keyPath) target.keyPath = keyPath;
  return { target };
}

export function domainStatus(ev) {
  if (ev.points) return { text: 'Домен смотрит на сервер — можно публиковать', tone: 'good' };
  let text = ev.hint || 'Домен пока не смотрит на сервер';
  if (Array.isArray(ev.addresses) && ev.addresses.length) text += ` (сейчас: ${ev.addresses.join(', ')})`;
  return { text, tone: 'warn' };
}

// The question for a server whose key this computer has not seen.
export function hostKeyQuestion(ev) {
  const prints = Array.isArray(ev.fingerprints) ? ev.fingerprints : [];
  return `Сервер ${ev.host || ''} встречается впервые. Отпечаток его ключа:\n${prints.join('\n')}\n\n` +
    'Сверьте его с отпечатком на самом сервере (ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub). Доверять этому серверу?';
}
