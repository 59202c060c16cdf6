// What the connectors sheet lists and offers, without the DOM.

export function stateText(item) {
  if (item.state === 'needs' && item.auth === 'token') return 'Нужен токен';
  if (item.state === 'ready') return 'Подключено';
  if (item.state === 'needs') return 'Нужен вход';
  return '';
}

// The sections of the list page for a search text.
export function sections(items, search) {
  const needle = String(search || '').toLowerCase();
  const found = items.filter((i) => `${i.title ?? ''} ${i.about ?? ''}`.toLowerCase().includes(needle));
  const on = found.filter((i) => i.on === true);
  const rest = found.filter((i) => i.on !== true);
  rest.sort((a, b) => Number(b.suggested === true) - Number(a.suggested === true));
  const out = [];
  if (on.length) out.push({ title: 'Подключённые', items: on });
  if (rest.length) out.push({ title: on.length ? 'Ещё коннекторы' : 'Коннекторы', items: rest });
  return out;
}

// A row's control: a "Подключить" pill for an item that needs credentials first, else a switch.
export function rowControl(item) {
  if (item.on !== true && (item.auth === 'token' || item.auth === 'oauth') && item.has !== true) {
    return { pill: 'Подключить', action: 'on' };
  }
  return { switch: true, checked: item.on === true, action: item.on === true ? 'off' : 'on',
    title: item.on === true ? 'Выключить' : 'Включить' };
}

// The detail page's action pills, in order: {label, action, quiet, danger}.
export function detailActions(item) {
  const has = item.has === true;
  const out = [];
  if (item.on !== true) {
    const label = item.auth === 'oauth' && !has ? 'Войти через браузер' : item.auth === 'token' && !has ? 'Ввести токен' : 'Подключить';
    out.push({ label, action: 'on' });
  } else {
    if (item.auth === 'token') out.push({ label: has ? 'Сменить токен' : 'Ввести токен', action: 'token', quiet: has });
    if (item.auth === 'oauth') out.push({ label: has ? 'Войти заново' : 'Войти через браузер', action: 'login', quiet: has });
    if (item.state === 'ready') out.push({ label: 'Проверить соединение', action: 'check', quiet: true });
  }
  if (item.help === true) out.push({ label: 'Где взять токен', action: 'help', quiet: true });
  if (item.on === true) out.push({ label: 'Отключить', action: 'off', quiet: true });
  if (has) out.push({ label: item.auth === 'oauth' ? 'Выйти из аккаунта' : 'Забыть токен', action: 'forget', danger: true });
  return out;
}

export function finePrint(item) {
  if (item.auth === 'token') return 'Токен хранится в защищённом хранилище системы и передаётся только серверу коннектора — в переписку с моделью он не попадает.';
  if (item.auth === 'oauth') return 'Вход — в вашем браузере, на сайте сервиса. Zezodo получает доступ только с вашего согласия; выйти можно здесь же.';
  return 'Сервер запускается на этом компьютере, когда агенту нужны его инструменты.';
}

export const figmaReady = (items) => items.some((i) => i.id === 'figma-token' && i.state === 'ready');
