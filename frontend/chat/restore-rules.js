// Reading stored conversation entries, including the forms older versions wrote.
const LEGACY_TOOL = /^([\w.-]+)\s*(\{[\s\S]*)?$/;

// A "tool" entry: from meta when it has the tool, else from the legacy text "name {json}".
export function toolOfEntry(entry) {
  const meta = entry.meta && typeof entry.meta === 'object' ? entry.meta : {};
  if (typeof meta.tool === 'string' && meta.tool) {
    return { tool: meta.tool, args: isObject(meta.args) ? meta.args : {} };
  }
  const text = String(entry.text ?? '').trim();
  const m = LEGACY_TOOL.exec(text);
  if (!m) return { tool: text.slice(0, 80), args: {} };
  if (!m[2]) return { tool: m[1], args: {} };
  try {
    const args = JSON.parse(m[2]);
    return { tool: m[1], args: isObject(args) ? args : {} };
  } catch {
    return { tool: m[1], args: {} };
  }
}

export function resultOk(entry) {
  if (typeof entry.meta?.ok === 'boolean') return entry.meta.ok;
  return !/^(ошибка|error)/i.test(String(entry.text ?? ''));
}

function isObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// Kinds whose cards later entries and the end of a restore still change: the plan card (its
// subtasks, budget, the running subtask's label on later step groups, the plan's end).
const PLAN_KINDS = new Set(['plan', 'subtask', 'budget']);

// Where a stored conversation may be cut into parts that draw alike in any order: before a user
// entry, once no step waits for its result and no plan card has been drawn (a later entry could
// still change it). Each part starts a turn, so the remembered task, the turn's changed files
// and the step group start afresh in it. Gives the indices the parts start at, the first 0.
export function restoreCuts(entries) {
  const cuts = [0];
  let pending = false;
  for (let i = 0; i < entries.length; i += 1) {
    const { kind } = entries[i];
    if (PLAN_KINDS.has(kind)) break;
    if (kind === 'user' && !pending && i > 0) cuts.push(i);
    if (kind === 'tool') pending = true;
    else if (kind === 'result') pending = false;
  }
  return cuts;
}
