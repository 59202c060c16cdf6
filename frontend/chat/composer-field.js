// The composer's text field: an editable block whose value carries links as Markdown. Reading and
// writing the value, the caret, pasting and dropping text, and the field's height.
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { valuePieces, linkValue, isWebAddress } from './composer-rules.js';

export const field = () => $('inp');
const WEB = /^https?:\/\//i;

function read(node) {
  let out = '';
  node.childNodes.forEach((child, i) => {
    if (child.nodeType === Node.TEXT_NODE) out += child.data.replace(/\u00a0/g, ' ');
    else if (child.nodeName === 'BR') out += '\n';
    else if (child.nodeName === 'A' && WEB.test(child.getAttribute('href') || '')) {
      out += linkValue(child.textContent, child.getAttribute('href'));
    } else if (child.nodeName === 'DIV' || child.nodeName === 'P') {
      const onlyBreak = child.childNodes.length === 1 && child.firstChild.nodeName === 'BR';
      out += (i > 0 ? '\n' : '') + (onlyBreak ? '' : read(child));
    } else if (child.nodeType === Node.ELEMENT_NODE) out += read(child);
  });
  return out;
}

export const readValue = () => read(field()).replace(/\n+$/, '');

const lineNodes = (text) => text.split('\n').flatMap((line, i) => (i ? [h('br'), line] : [line])).filter((n) => n !== '');

function writeValue(text) {
  const nodes = valuePieces(String(text ?? '')).flatMap((p) =>
    p.url ? [h('a', { href: p.url }, p.text)] : lineNodes(p.text),
  );
  if (String(text ?? '').endsWith('\n')) nodes.push(h('br'));
  field().replaceChildren(...nodes);
}

function caretToEnd() {
  const range = document.createRange();
  range.selectNodeContents(field());
  range.collapse(false);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
}

// An edit that leaves neither text nor a link empties the block, so the hint shows again.
export function tidy() {
  const f = field();
  if (f.textContent === '' && !f.querySelector('a') && f.childNodes.length) f.replaceChildren();
}

export function refit() {
  const f = field();
  f.style.height = 'auto';
  f.style.height = `${Math.min(f.scrollHeight + 2, Math.round(window.innerHeight * 0.4))}px`;
}

function selectionInField() {
  const sel = window.getSelection();
  if (!sel.rangeCount || sel.isCollapsed) return null;
  const range = sel.getRangeAt(0);
  return field().contains(range.commonAncestorContainer) ? range : null;
}

// Plain text only: an address pasted over a one-line selection links it, anything else is
// inserted line by line.
export function pasteText(text) {
  const trimmed = text.trim();
  const range = selectionInField();
  if (isWebAddress(trimmed) && range && !range.toString().includes('\n')) {
    const link = h('a', { href: trimmed }, range.toString());
    range.deleteContents();
    range.insertNode(link);
    const after = document.createRange();
    after.setStartAfter(link);
    after.collapse(true);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(after);
    return;
  }
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  if (lines.length > 400) {
    document.execCommand('insertText', false, text);
    return;
  }
  lines.forEach((line, i) => {
    if (i) document.execCommand('insertLineBreak');
    if (line) document.execCommand('insertText', false, line);
  });
}

export function insertLineBreak() {
  document.execCommand('insertLineBreak');
}

// Text dropped onto the field goes in as plain text at the drop point.
export function dropText(e, text) {
  const range = document.caretRangeFromPoint(e.clientX, e.clientY);
  if (range && field().contains(range.startContainer)) {
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
  } else {
    field().focus();
    caretToEnd();
  }
  document.execCommand('insertText', false, text);
}

export function updateSend() {
  $('send').disabled = !(readValue().trim() || $('files').children.length);
}

// Puts a text into the composer, ready to edit and send.
export function putText(text) {
  writeValue(text);
  refit();
  updateSend();
  field().focus();
  caretToEnd();
}
