// The Russian plural rule: the form follows the last one and two digits of the number.
export const FORMS = {
  file: ['файл', 'файла', 'файлов'],
  page: ['страницу', 'страницы', 'страниц'],
  command: ['команду', 'команды', 'команд'],
  step: ['шаг', 'шага', 'шагов'],
  sysNote: ['служебная пометка', 'служебные пометки', 'служебных пометок'],
  changed: ['файл изменён', 'файла изменено', 'файлов изменено'],
};

export function plural(n, forms) {
  const abs = Math.abs(Math.trunc(Number(n) || 0));
  const last = abs % 10;
  const lastTwo = abs % 100;
  if (last === 1 && lastTwo !== 11) return forms[0];
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return forms[1];
  return forms[2];
}

export function countOf(n, forms) {
  return `${n} ${plural(n, forms)}`;
}
