// Which drags count as attachments and what a dropped list of addresses holds.
export const MAX_BYTES = 15 * 1024 * 1024;
const DRAG_TYPES = ['Files', 'text/uri-list', 'application/vnd.code.uri-list'];
const PICTURE = /\.(png|jpe?g|gif|webp|svg)$/i;

export const countsAsDrag = (types) => Array.from(types || []).some((t) => DRAG_TYPES.includes(t));

export function droppedUris(codeList, uriList) {
  try {
    const parsed = JSON.parse(codeList);
    if (Array.isArray(parsed)) {
      const uris = parsed.filter((u) => typeof u === 'string' && u);
      if (uris.length) return uris;
    }
  } catch {
    // unparsable: counts as none
  }
  return String(uriList || '').split(/\r?\n/).map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
}

// The chip's look: 'element', 'image', 'folder' or 'file', and its name.
export function chipKind(text, kind) {
  if (kind === 'element' || text.startsWith('◎')) return { type: 'element', name: text.replace(/^◎/, '').trim() };
  // Pins and text edits made on the previewed page are notes about its elements.
  if (kind === 'pins' || kind === 'textEdit') return { type: 'element', name: text };
  if (kind === 'image' || PICTURE.test(text)) return { type: 'image', name: text };
  if (text.endsWith('/')) return { type: 'folder', name: text };
  return { type: 'file', name: text };
}
