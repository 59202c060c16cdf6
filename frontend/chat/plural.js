// The chat's words in their three Russian forms; the rule itself is shared with the window.
import { pluralForm } from '../common/plural.js';

export const FORMS = {
  file: ['файл', 'файла', 'файлов'],
  page: ['страницу', 'страницы', 'страниц'],
  command: ['команду', 'команды', 'команд'],
  step: ['шаг', 'шага', 'шагов'],
  sysNote: ['служебная пометка', 'служебные пометки', 'служебных пометок'],
  changed: ['файл изменён', 'файла изменено', 'файлов изменено'],
};

export const plural = pluralForm;

export function countOf(n, forms) {
  return `${n} ${plural(n, forms)}`;
}
