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
