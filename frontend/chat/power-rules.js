// The model choice against the tariff, without the DOM. Corrections are for showing and sending
// only; the saved choice changes when the user next picks something.

// `picked`: the user chose the local model in this page.
export function correctedPower(power, { level, picked, models }) {
  const known = (id) => models.some((m) => `model:${m.id}` === id);
  // Without a tariff the host's own model server is all there is: its models or the local one.
  if (level === 'none') return power.startsWith('model:') && known(power) ? power : 'local';
  if (level === 'free') return power === 'mini' || power === 'local' ? power : 'mini';
  if (power === 'local' && !picked) return 'auto';
  if (power.startsWith('model:') && models.length && !known(power)) return 'auto';
  return power;
}

// `tariff` names its level, or says only whether it is free.
export function tariffLevel(msg) {
  if (['none', 'free', 'paid'].includes(msg.level)) return msg.level;
  return msg.free === true ? 'none' : 'paid';
}

// The named models as the page keeps them: {id, t, d, x} with an id.
export const namedModels = (items) =>
  (Array.isArray(items) ? items.filter((m) => m && typeof m.id === 'string' && m.id) : []);
