// The figures of the context ring and the context box, without the DOM.

// 1234567 → "1.2M", 81000 → "81.0k", 950 → "950"
export function ringNumber(n) {
  if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(1)}M`;
  if (n >= 1000) return `${(n / 1000).toFixed(1)}k`;
  return String(n);
}

// 1000 → "1k", 81500 → "81.5k", 950 → "950"
export function boxNumber(n) {
  if (n >= 1000) return `${(n / 1000).toFixed(1).replace(/\.0$/, '')}k`;
  return String(n);
}

// What the ring shows for `context`; null hides the figures.
export function ringFigures(used, limit) {
  if (!limit) return null;
  const share = Math.min(1, Math.max(0, Number(used) || 0) / limit);
  const percent = Math.round(share * 100);
  const colour = share >= 0.9 ? '#f85149' : share >= 0.7 ? '#d29922' : '#4a9eff';
  let warning = null;
  if (share >= 0.9) warning = `Контекст заполнен на ${percent}% — модель начнёт забывать начало беседы.`;
  else if (share >= 0.8) warning = `Контекст заполнен на ${percent}%. Лучше продолжить в новом чате с кратким итогом.`;
  return {
    share, percent, colour, warning,
    title: `Контекст: ${ringNumber(used)} из ${ringNumber(limit)} токенов (${percent}%)`,
  };
}

export const BOX_COLOURS = ['#8B8B96', '#A970FF', '#3FB950', '#E3B341', '#E9F79A', '#DDF160'];

// The parts of `contextParts` in tokens: estimated at three characters a token and, when the
// model reported its count, scaled to it.
export function boxFigures(parts, used, limit) {
  const list = (Array.isArray(parts) ? parts : []).filter((p) => p && typeof p === 'object');
  const estimates = list.map((p) => Math.max(1, Math.round((Number(p.chars) || 0) / 3)));
  const sum = Math.max(1, estimates.reduce((a, b) => a + b, 0));
  const scale = used > 0 ? used / sum : 1;
  const total = used > 0 ? used : sum;
  return {
    heading: limit ? `Занято ${boxNumber(total)} из ${boxNumber(limit)} токенов` : `Занято примерно ${boxNumber(total)} токенов`,
    rows: list.map((p, i) => ({
      label: String(p.label ?? ''),
      tokens: Math.round(estimates[i] * scale),
      width: `${((estimates[i] / sum) * 100).toFixed(2)}%`,
      colour: BOX_COLOURS[i % BOX_COLOURS.length],
    })),
  };
}

// Whether the usage bar shows, and how full.
export function usageView(usage, summary) {
  if (!usage || !usage.text || summary === 'never') return null;
  const ratio = Math.min(1, Math.max(0, Number(usage.ratio) || 0));
  if (summary === 'auto' && ratio < 0.5) return null;
  return { text: String(usage.text), title: String(usage.hint || usage.text), width: `${Math.round(ratio * 100)}%`, red: ratio >= 0.9 };
}
