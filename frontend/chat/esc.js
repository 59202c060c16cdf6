// Every text that reaches the page as markup passes through here first: model and host text is
// untrusted, and the quote characters matter because escaped text also ends up in attributes.
const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function esc(text) {
  return String(text ?? '').replace(/[&<>"']/g, (c) => ENTITIES[c]);
}
