// The Russian plural rule, from the platform's own rules: "1 файл", "3 файла", "5 файлов",
// "11 файлов", "21 файл". No DOM: node --test loads this file.
const rules = new Intl.PluralRules('ru');

// forms: [one, few, many]
export function pluralForm(n, forms) {
  const category = rules.select(Math.abs(Math.trunc(Number(n) || 0)));
  if (category === 'one') return forms[0];
  if (category === 'few') return forms[1];
  return forms[2];
}
