// The contents of the mode menu and the model menu, drawn from what the control row knows.
import { menuItem, menuHead, menuSep } from './dropdowns.js';
import { WORK_MODES, PERMISSION_MODES, TIERS } from './modes.js';

const PAID_ONLY = 'Доступно на платных тарифах';

// v: { mode, permission, agree }; act: { permission(id), agree(), work(id), settings() }
export function modeItems(v, act) {
  return [
    menuHead('Разрешения', 'Shift+Tab'),
    ...PERMISSION_MODES.map((p) => menuItem({ id: `perm-${p.id}`, icon: p.icon, title: p.title, desc: p.desc,
      checked: p.id === v.permission, run: () => act.permission(p.id) })),
    menuItem({ id: 'agree', icon: '☑', title: 'Согласовывать план нового проекта', checked: v.agree,
      desc: v.agree ? 'До разработки покажу план, стиль и прогноз расхода' : 'Выключено: план сразу идёт в работу', run: act.agree }),
    menuSep(),
    menuHead('Режим работы', '/вопрос /отладка'),
    ...WORK_MODES.map((m) => menuItem({ id: `work-${m.id}`, icon: m.icon, title: m.title, desc: m.desc,
      checked: m.id === v.mode, run: () => act.work(m.id) })),
    menuSep(),
    menuItem({ id: 'settings', icon: '⚙', title: 'Настройки агента…', desc: 'Текст, выполнение, очередь сообщений', run: act.settings }),
  ];
}

// v: { power (corrected), level, models, teamwork }; act: { power(id), local(), teamwork() }
export function powerItems(v, act) {
  const paid = v.level === 'paid';
  const local = (desc, run) => menuItem({ id: 'local', icon: '⌂', title: 'Локальная модель', desc, checked: v.power === 'local', run });
  const tiers = (enabled) => TIERS.map((t) => menuItem({ id: `tier-${t.id}`, title: t.title, badge: t.badge,
    desc: enabled(t.id) ? t.desc : PAID_ONLY, checked: v.level !== 'none' && v.power === t.id, disabled: !enabled(t.id),
    run: () => act.power(t.id) }));
  // The named models are what the model server offers; without a tariff (the host's own server)
  // they are all there is to choose from.
  const named = v.models.length ? [
    menuSep(),
    menuHead('Конкретная модель', paid ? 'расход в лимит тарифа' : 'на платных тарифах'),
    ...v.models.map((m) => menuItem({ id: `model-${m.id}`, title: String(m.t || m.id), desc: String(m.d || ''),
      badge: `×${m.x ?? 1}`, checked: v.power === `model:${m.id}`, disabled: !(paid || v.level === 'none'),
      run: () => act.power(`model:${m.id}`) })),
  ] : [];
  if (v.level === 'none') {
    return [local('Работает на вашем компьютере, без расхода', act.local),
      menuHead('Облачные модели', 'на платных тарифах'), ...tiers(() => false), ...named];
  }
  return [
    menuHead('Модель', '× — дороже «Быстрой»'),
    ...tiers((id) => paid || id === 'mini'),
    local('Без сети и без расхода — если установлена', act.local),
    ...named,
    menuSep(),
    menuItem({ id: 'teamwork', icon: '⇉', title: 'Совместная работа моделей', checked: paid && v.teamwork, disabled: !paid,
      desc: !paid ? PAID_ONLY : v.teamwork ? 'Части проекта пишут недорогие модели одновременно' : 'Выключено: подзадачи идут по одной',
      run: act.teamwork }),
  ];
}
