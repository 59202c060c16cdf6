// The decisions of the preview page script that need no live page: commands from the window,
// element descriptions, selectors, pins. Elements are read only through the properties used
// below, so tests can hand in plain objects. Loaded as a classic script, with kv_page.js after it.

var KV_MAX_PINS = 30;
var KV_TEXT_MAX = 300;
var KV_HTML_MAX = 1500;

// Elements whose text the design mode never edits in place.
var KV_NOT_TEXT = ['HTML', 'HEAD', 'BODY', 'INPUT', 'TEXTAREA', 'SELECT', 'OPTION', 'IMG', 'SVG',
  'VIDEO', 'AUDIO', 'CANVAS', 'IFRAME', 'OBJECT', 'EMBED', 'SCRIPT', 'STYLE', 'TABLE', 'UL', 'OL'];
// Inline elements that may sit inside an editable text ("Hello <b>world</b>").
var KV_INLINE = ['B', 'I', 'EM', 'STRONG', 'SPAN', 'A', 'SMALL', 'BR', 'SUP', 'SUB', 'U', 'S',
  'MARK', 'CODE', 'ABBR', 'TIME', 'Q', 'CITE', 'DFN', 'KBD', 'LABEL', 'WBR'];
var KV_ATTRS = ['href', 'src', 'alt', 'title', 'type', 'name', 'placeholder', 'aria-label', 'role',
  'for', 'action'];

// A command of the window, or null for anything else (including the page's own answers, whose
// `kv` is true).
function kvCommand(data) {
  if (!data || typeof data !== 'object' || typeof data.kv !== 'string') return null;
  switch (data.kv) {
    case 'pick':
    case 'design':
      return { kv: data.kv, on: data.on === true };
    case 'pinsClear':
    case 'where':
    case 'reload':
      return { kv: data.kv };
    default:
      return null;
  }
}

// White space collapsed, trimmed, cut to `max` characters with an ellipsis.
function kvSqueeze(text, max) {
  var s = String(text == null ? '' : text).replace(/\s+/g, ' ').trim();
  return s.length > max ? s.slice(0, max - 1) + '\u2026' : s;
}

function kvCut(text, max) {
  var s = String(text == null ? '' : text);
  return s.length > max ? s.slice(0, max - 1) + '\u2026' : s;
}

// CSS.escape for identifiers, for engines and tests without it.
function kvCssIdent(s) {
  s = String(s);
  var out = '';
  for (var i = 0; i < s.length; i++) {
    var ch = s.charAt(i);
    var code = s.charCodeAt(i);
    if (code === 0) {
      out += '\uFFFD';
    } else if ((code >= 1 && code <= 31) || code === 127 ||
               (i === 0 && code >= 48 && code <= 57) ||
               (i === 1 && code >= 48 && code <= 57 && s.charAt(0) === '-')) {
      out += '\\' + code.toString(16) + ' ';
    } else if (i === 0 && ch === '-' && s.length === 1) {
      out += '\\-';
    } else if (code >= 128 || ch === '-' || ch === '_' || /[0-9A-Za-z]/.test(ch)) {
      out += ch;
    } else {
      out += '\\' + ch;
    }
  }
  return out;
}

function kvClasses(el) {
  var raw = typeof el.className === 'string' ? el.className : (el.getAttribute && el.getAttribute('class')) || '';
  return String(raw).split(/\s+/).filter(function (c) { return c && c.indexOf('__zkv') !== 0; });
}

function kvTag(el) {
  return String(el.tagName || '').toLowerCase();
}

// 1-based position among the siblings with the same tag, or 0 when it is the only one.
function kvNthOfType(el) {
  var parent = el.parentElement;
  if (!parent || !parent.children) return 0;
  var same = 0;
  var index = 0;
  for (var i = 0; i < parent.children.length; i++) {
    var sib = parent.children[i];
    if (sib.tagName === el.tagName) {
      same++;
      if (sib === el) index = same;
    }
  }
  return same > 1 ? index : 0;
}

// A selector that finds the element again: from the nearest ancestor with an id (or body),
// one step per level with the tag, at most two classes and the position among its kind.
function kvSelector(el) {
  var parts = [];
  for (var node = el, depth = 0; node && node.tagName && depth < 12; node = node.parentElement, depth++) {
    var tag = kvTag(node);
    if (node.id) {
      parts.unshift((tag === 'html' || tag === 'body' ? '' : tag) + '#' + kvCssIdent(node.id));
      break;
    }
    if (tag === 'html') break;
    if (tag === 'body') {
      parts.unshift('body');
      break;
    }
    var step = tag + kvClasses(node).slice(0, 2).map(function (c) { return '.' + kvCssIdent(c); }).join('');
    var nth = kvNthOfType(node);
    if (nth) step += ':nth-of-type(' + nth + ')';
    parts.unshift(step);
  }
  return parts.join(' > ');
}

// A readable trail for people and the agent: "body > main > section.hero > h1".
function kvTrail(el) {
  var parts = [];
  for (var node = el; node && node.tagName; node = node.parentElement) {
    var tag = kvTag(node);
    if (tag === 'html') break;
    var c = kvClasses(node)[0];
    parts.unshift(tag + (node.id ? '#' + node.id : c ? '.' + c : ''));
  }
  return parts.join(' > ');
}

// What the window forwards to the host for a picked element. `page` holds the page's `path`
// and `title`; `rect` and `style` come from the live layout.
function kvDescribe(el, page, rect, style) {
  var info = {
    tag: kvTag(el),
    selector: kvSelector(el),
    trail: kvTrail(el),
    text: kvSqueeze(el.innerText != null ? el.innerText : el.textContent, KV_TEXT_MAX),
    html: kvCut(el.outerHTML || '', KV_HTML_MAX),
    page: page.path,
    title: kvSqueeze(page.title, 200)
  };
  if (el.id) info.id = String(el.id);
  var classes = kvClasses(el);
  if (classes.length) info.classes = classes;
  var attrs = {};
  var any = false;
  for (var i = 0; i < KV_ATTRS.length; i++) {
    var v = el.getAttribute ? el.getAttribute(KV_ATTRS[i]) : null;
    if (v != null && v !== '') {
      attrs[KV_ATTRS[i]] = kvSqueeze(v, KV_TEXT_MAX);
      any = true;
    }
  }
  if (any) info.attrs = attrs;
  if (rect) {
    info.rect = { x: Math.round(rect.left), y: Math.round(rect.top),
      width: Math.round(rect.width), height: Math.round(rect.height) };
  }
  if (style) info.style = style;
  return info;
}

// Whether design mode may edit the element's text in place: it holds visible text and nothing
// but text and inline elements.
function kvTextEditable(el) {
  if (!el || KV_NOT_TEXT.indexOf(String(el.tagName).toUpperCase()) >= 0) return false;
  if (kvSqueeze(el.textContent, 1) === '') return false;
  var inline = function (node) {
    var nodes = node.childNodes || [];
    for (var i = 0; i < nodes.length; i++) {
      var n = nodes[i];
      if (n.nodeType === 3 || n.nodeType === 8) continue;
      if (n.nodeType !== 1 || KV_INLINE.indexOf(String(n.tagName).toUpperCase()) < 0) return false;
      if (!inline(n)) return false;
    }
    return true;
  };
  return inline(el);
}

// The text edit to report, or null when nothing changed.
function kvTextEdit(oldText, newText, info) {
  var o = String(oldText == null ? '' : oldText).trim();
  var n = String(newText == null ? '' : newText).trim();
  if (o === n) return null;
  return { kv: true, type: 'textEdit', old: o, new: n, info: info };
}

function kvWhere(loc, scrollX, scrollY) {
  return { kv: true, type: 'where', path: String(loc.pathname || '/') + (loc.search || '') + (loc.hash || ''),
    scrollX: Math.round(scrollX || 0), scrollY: Math.round(scrollY || 0) };
}

// Before the page reloads itself it notes where it was, so the new page can scroll back to
// the same place (when it is the same page).
var KV_SCROLL_KEY = '__zezodoKvScroll';

function kvScrollNote(loc, scrollX, scrollY) {
  return JSON.stringify({ path: String(loc.pathname || '/') + (loc.search || ''),
    x: Math.round(scrollX || 0), y: Math.round(scrollY || 0) });
}

// Where to scroll after a reload, or null: the note must be of this page and well formed.
function kvScrollBack(note, loc) {
  var data;
  try {
    data = JSON.parse(String(note));
  } catch (e) {
    return null;
  }
  if (!data || typeof data !== 'object') return null;
  if (data.path !== String(loc.pathname || '/') + (loc.search || '')) return null;
  if (typeof data.x !== 'number' || typeof data.y !== 'number' || !isFinite(data.x) || !isFinite(data.y)) return null;
  return { x: data.x, y: data.y };
}

// Pins are numbered from 1 in the order they were set; removing one renumbers the rest.
function kvAddPin(pins, note, info, fx, fy) {
  if (pins.length >= KV_MAX_PINS) return pins;
  var clamp = function (v) { return Math.round(Math.min(1, Math.max(0, Number(v) || 0)) * 1000) / 1000; };
  var pin = { n: pins.length + 1, note: kvSqueeze(note, 1000), page: info.page, selector: info.selector,
    trail: info.trail, tag: info.tag, text: kvSqueeze(info.text, 200), x: clamp(fx), y: clamp(fy) };
  return pins.concat([pin]);
}

function kvRemovePin(pins, n) {
  return pins.filter(function (p) { return p.n !== n; }).map(function (p, i) {
    var copy = {};
    for (var k in p) copy[k] = p[k];
    copy.n = i + 1;
    return copy;
  });
}

function kvPinsMessage(pins) {
  return { kv: true, type: 'pins', items: pins.slice(0, KV_MAX_PINS) };
}
