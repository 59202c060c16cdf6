// The live part of the preview page script: listens to the window (its parent), draws the
// picker and the design tools over the page in a shadow root of their own, and answers with
// `kv` messages. Outside a frame (the site opened in a browser) it does nothing.

if (window.parent === window || window.__zezodoKv) return;
Object.defineProperty(window, '__zezodoKv', { value: true });

var parentWin = window.parent;
var LIME = '#DDF160';

var picking = false;
var designing = false;
var hoverEl = null;
var selected = null;   // { el, x, y } while the design bar is open
var editing = null;    // { el, oldText, oldHtml, attr, info } while a text is edited
var pins = [];         // pin data, as reported to the window
var pinEls = [];       // the element of each pin, same order
var ui = null;

function post(msg) {
  try {
    parentWin.postMessage(msg, '*');
  } catch (e) {
    // the window went away: nothing to tell
  }
}

// The project's files changed: the page reloads where it is, scroll included.
function reloadInPlace() {
  try {
    // A page reloaded again before it got back to its place keeps the place it was going to.
    if (sessionStorage.getItem(KV_SCROLL_KEY) === null) {
      sessionStorage.setItem(KV_SCROLL_KEY, kvScrollNote(location, window.scrollX, window.scrollY));
    }
  } catch (e) {
    // no storage here: the page still reloads, from its top
  }
  post({ kv: true, type: 'reloading' });
  location.reload();
}

function scrollBackAfterReload() {
  var note = null;
  try {
    note = sessionStorage.getItem(KV_SCROLL_KEY);
  } catch (e) {
    return;
  }
  if (note === null) return;
  var at = kvScrollBack(note, location);
  // The note is dropped only once the page is back in place: a page replaced while it loads
  // (the window reloading it too) leaves the note to the next one.
  var forget = function () {
    try { sessionStorage.removeItem(KV_SCROLL_KEY); } catch (e) { /* nothing kept */ }
  };
  if (!at) {
    forget();
    return;
  }
  var go = function () {
    window.scrollTo(at.x, at.y);
    forget();
  };
  if (document.readyState === 'complete') go();
  else window.addEventListener('load', go);
}

function pageInfo() {
  return { path: location.pathname + location.search + location.hash, title: document.title };
}

function describe(el) {
  var style = null;
  try {
    var cs = getComputedStyle(el);
    style = { color: cs.color, background: cs.backgroundColor, fontSize: cs.fontSize,
      fontFamily: kvSqueeze(cs.fontFamily, 120), fontWeight: cs.fontWeight };
  } catch (e) {
    style = null;
  }
  return kvDescribe(el, pageInfo(), el.getBoundingClientRect(), style);
}

// ---- overlay ----

var OVERLAY_CSS = [
  ':host{all:initial}',
  '.box{position:fixed;display:none;box-sizing:border-box;border:2px solid ' + LIME + ';background:rgba(221,241,96,.12);border-radius:3px;pointer-events:none}',
  '.box.design{border-style:dashed;background:transparent}',
  '.box.edit{border-style:solid;background:transparent}',
  '.tag{position:fixed;display:none;max-width:60vw;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;padding:2px 6px;border-radius:4px;background:#17171A;color:' + LIME + ';font:500 11px/16px ui-monospace,Menlo,monospace;pointer-events:none}',
  '.bar{position:fixed;display:none;align-items:center;gap:4px;padding:4px;border-radius:10px;background:#17171A;color:#ECECEF;box-shadow:0 8px 24px rgba(0,0,0,.35);font:500 13px/18px system-ui,-apple-system,sans-serif;pointer-events:auto}',
  '.bar button{all:unset;cursor:pointer;padding:5px 10px;border-radius:7px;color:#ECECEF;white-space:nowrap}',
  '.bar button:hover{background:#2A2A30}',
  '.bar button.main{background:' + LIME + ';color:#17171A}',
  '.bar button[disabled]{opacity:.45;cursor:default}',
  '.bar input{all:unset;width:240px;padding:5px 8px;border-radius:7px;background:#0F0F11;color:#ECECEF}',
  '.pin{position:fixed;width:22px;height:22px;margin:-11px 0 0 -11px;border-radius:11px;background:' + LIME + ';color:#17171A;font:600 12px/22px system-ui,sans-serif;text-align:center;box-shadow:0 2px 8px rgba(0,0,0,.35);pointer-events:none}',
  '.pin.live{pointer-events:auto;cursor:pointer}'
].join('');

function ensureUi() {
  if (ui && ui.host.isConnected) return ui;
  var host = document.createElement('zezodo-kv');
  host.setAttribute('style', 'all:initial;position:fixed;left:0;top:0;width:0;height:0;z-index:2147483647');
  var root = host.attachShadow({ mode: 'open' });
  var style = document.createElement('style');
  style.textContent = OVERLAY_CSS;
  root.appendChild(style);
  var make = function (cls) {
    var d = document.createElement('div');
    d.className = cls;
    root.appendChild(d);
    return d;
  };
  ui = { host: host, root: root, box: make('box'), tag: make('tag'), bar: make('bar'), pins: make('pins'),
    cursor: document.createElement('style') };
  document.documentElement.appendChild(host);
  (document.head || document.documentElement).appendChild(ui.cursor);
  return ui;
}

function ownUi(e) {
  return !!ui && typeof e.composedPath === 'function' && e.composedPath().indexOf(ui.host) >= 0;
}

function setCursor() {
  if (!ui && !picking && !designing) return;
  var u = ensureUi();
  var c = picking ? 'crosshair' : designing && !editing ? 'pointer' : '';
  u.cursor.textContent = c ? '*{cursor:' + c + ' !important}' : '';
}

function showBox(el, cls) {
  var u = ensureUi();
  if (!el || !el.isConnected) {
    u.box.style.display = 'none';
    u.tag.style.display = 'none';
    return;
  }
  var r = el.getBoundingClientRect();
  u.box.className = 'box' + (cls ? ' ' + cls : '');
  u.box.style.cssText = 'display:block;left:' + r.left + 'px;top:' + r.top + 'px;width:' + r.width + 'px;height:' + r.height + 'px';
  if (cls === 'edit') {
    u.tag.style.display = 'none';
    return;
  }
  var c = kvClasses(el)[0];
  u.tag.textContent = kvTag(el) + (el.id ? '#' + el.id : c ? '.' + c : '') + '  ' + Math.round(r.width) + '\u00D7' + Math.round(r.height);
  var top = r.top >= 22 ? r.top - 20 : r.bottom + 2;
  u.tag.style.cssText = 'display:block;left:' + Math.max(0, r.left) + 'px;top:' + top + 'px';
}

function hideBox() {
  if (!ui) return;
  ui.box.style.display = 'none';
  ui.tag.style.display = 'none';
}

// ---- pins ----

function drawPins() {
  if (!ui && !pins.length) return;
  var u = ensureUi();
  u.pins.textContent = '';
  pins.forEach(function (p, i) {
    var el = pinEls[i];
    if (!el || !el.isConnected) return;
    var r = el.getBoundingClientRect();
    if (!r.width && !r.height) return;
    var b = document.createElement('div');
    b.className = 'pin' + (designing ? ' live' : '');
    b.textContent = String(p.n);
    b.title = 'Метка ' + p.n + ': ' + p.note + (designing ? ' \u2014 щёлкните, чтобы убрать' : '');
    b.style.left = (r.left + r.width * p.x) + 'px';
    b.style.top = (r.top + r.height * p.y) + 'px';
    b.addEventListener('click', function (e) {
      e.preventDefault();
      e.stopPropagation();
      if (!designing) return;
      pinEls.splice(i, 1);
      pins = kvRemovePin(pins, p.n);
      drawPins();
      post(kvPinsMessage(pins));
    });
    u.pins.appendChild(b);
  });
}

function clearPins() {
  pins = [];
  pinEls = [];
  drawPins();
  post(kvPinsMessage(pins));
}

// ---- design bar ----

function button(text, main, action) {
  var b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  if (main) b.className = 'main';
  b.addEventListener('click', function (e) {
    e.preventDefault();
    e.stopPropagation();
    if (!b.disabled) action();
  });
  return b;
}

function placeBar() {
  if (!selected || !ui) return;
  var r = selected.el.getBoundingClientRect();
  var bar = ui.bar;
  var h = bar.offsetHeight || 36;
  var top = r.bottom + 8 + h <= innerHeight ? r.bottom + 8 : Math.max(8, r.top - h - 8);
  var left = Math.min(Math.max(8, r.left), Math.max(8, innerWidth - (bar.offsetWidth || 300) - 8));
  bar.style.left = left + 'px';
  bar.style.top = top + 'px';
}

function openBar(el, x, y) {
  var u = ensureUi();
  selected = { el: el, x: x, y: y };
  var bar = u.bar;
  bar.textContent = '';
  if (kvTextEditable(el)) bar.appendChild(button('Изменить текст', false, function () { startEdit(el); }));
  var pin = button('Метка', false, function () { askPinNote(); });
  if (pins.length >= KV_MAX_PINS) {
    pin.disabled = true;
    pin.title = 'Не больше ' + KV_MAX_PINS + ' меток';
  }
  bar.appendChild(pin);
  bar.appendChild(button('В чат', true, function () {
    post({ kv: true, type: 'picked', info: describe(el) });
    closeBar();
  }));
  var close = button('\u00D7', false, closeBar);
  close.setAttribute('aria-label', 'Закрыть');
  bar.appendChild(close);
  bar.style.display = 'flex';
  showBox(el, 'design');
  placeBar();
}

function askPinNote() {
  if (!selected) return;
  var bar = ui.bar;
  var target = selected;
  bar.textContent = '';
  var input = document.createElement('input');
  input.placeholder = 'Что здесь поправить?';
  var put = function () {
    var note = input.value.trim();
    if (!note) {
      input.focus();
      return;
    }
    var r = target.el.getBoundingClientRect();
    var fx = r.width ? (target.x - r.left) / r.width : 0.5;
    var fy = r.height ? (target.y - r.top) / r.height : 0.5;
    var before = pins.length;
    pins = kvAddPin(pins, note, describe(target.el), fx, fy);
    if (pins.length > before) pinEls.push(target.el);
    closeBar();
    drawPins();
    post(kvPinsMessage(pins));
  };
  input.addEventListener('keydown', function (e) {
    e.stopPropagation();
    if (e.key === 'Enter') {
      e.preventDefault();
      put();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      closeBar();
    }
  });
  bar.appendChild(input);
  bar.appendChild(button('Поставить', true, put));
  placeBar();
  input.focus();
}

function closeBar() {
  selected = null;
  if (ui) ui.bar.style.display = 'none';
  hideBox();
}

// ---- text editing ----

function startEdit(el) {
  closeBar();
  editing = { el: el, oldText: el.innerText, oldHtml: el.innerHTML, attr: el.getAttribute('contenteditable'),
    info: describe(el) };
  el.setAttribute('contenteditable', 'plaintext-only');
  el.addEventListener('blur', finishEditOnBlur);
  el.focus();
  try {
    getSelection().selectAllChildren(el);
  } catch (e) {
    // selection is a convenience only
  }
  showBox(el, 'edit');
  setCursor();
}

function finishEditOnBlur() {
  finishEdit(true);
}

function finishEdit(keep) {
  if (!editing) return;
  var ed = editing;
  editing = null;
  ed.el.removeEventListener('blur', finishEditOnBlur);
  if (!keep) ed.el.innerHTML = ed.oldHtml;
  if (ed.attr == null) ed.el.removeAttribute('contenteditable');
  else ed.el.setAttribute('contenteditable', ed.attr);
  hideBox();
  setCursor();
  if (keep) {
    var msg = kvTextEdit(ed.oldText, ed.el.innerText, ed.info);
    if (msg) post(msg);
  }
}

// ---- modes ----

function setPicking(on) {
  picking = on;
  if (on) setDesigning(false);
  if (!on && !designing) hoverEl = null;
  if (!on) hideBox();
  setCursor();
}

function setDesigning(on) {
  if (!on) {
    finishEdit(true);
    closeBar();
  }
  designing = on;
  if (on) picking = false;
  hideBox();
  setCursor();
  drawPins();
}

// ---- events ----

function targetOf(e) {
  var t = e.target;
  return t && t.nodeType === 1 && t !== document.documentElement ? t : null;
}

function inEdit(e) {
  return !!editing && (e.target === editing.el || editing.el.contains(e.target));
}

function onMove(e) {
  if (!(picking || (designing && !editing && !selected)) || ownUi(e)) return;
  var t = targetOf(e);
  if (!t || t === hoverEl) return;
  hoverEl = t;
  showBox(t, picking ? '' : 'design');
}

// Presses go to the tools, never to the page, while a mode is on.
function swallow(e) {
  if (!(picking || designing) || ownUi(e) || inEdit(e)) return;
  e.preventDefault();
  e.stopPropagation();
}

function onClick(e) {
  if (!(picking || designing) || ownUi(e) || inEdit(e)) return;
  e.preventDefault();
  e.stopPropagation();
  var t = targetOf(e);
  if (picking) {
    if (!t) return;
    setPicking(false);
    post({ kv: true, type: 'picked', info: describe(t) });
    return;
  }
  if (editing) {
    finishEdit(true);
    return;
  }
  if (t) openBar(t, e.clientX, e.clientY);
}

function onKey(e) {
  if ((e.metaKey || e.ctrlKey) && !e.altKey && !e.shiftKey && (e.key === 'p' || e.key === 'P')) {
    e.preventDefault();
    post({ kv: true, type: 'pdf' });
    return;
  }
  if (editing && e.key === 'Enter' && !e.shiftKey) {
    e.preventDefault();
    finishEdit(true);
    return;
  }
  if (e.key !== 'Escape') return;
  if (editing) {
    e.preventDefault();
    finishEdit(false);
  } else if (selected) {
    e.preventDefault();
    closeBar();
  } else if (picking) {
    e.preventDefault();
    setPicking(false);
    post({ kv: true, type: 'pickEnd' });
  }
}

var framePending = false;
function onLayout() {
  if (framePending || !ui) return;
  framePending = true;
  requestAnimationFrame(function () {
    framePending = false;
    if (editing) showBox(editing.el, 'edit');
    else if (selected) {
      showBox(selected.el, 'design');
      placeBar();
    } else if (hoverEl && (picking || designing)) showBox(hoverEl, picking ? '' : 'design');
    drawPins();
  });
}

window.addEventListener('message', function (e) {
  if (e.source !== parentWin) return;
  var cmd = kvCommand(e.data);
  if (!cmd) return;
  if (cmd.kv === 'pick') setPicking(cmd.on);
  else if (cmd.kv === 'design') setDesigning(cmd.on);
  else if (cmd.kv === 'pinsClear') clearPins();
  else if (cmd.kv === 'where') post(kvWhere(location, window.scrollX, window.scrollY));
  else if (cmd.kv === 'reload') reloadInPlace();
});
window.addEventListener('mousemove', onMove, true);
['mousedown', 'mouseup', 'pointerdown', 'pointerup', 'dblclick', 'auxclick', 'contextmenu']
  .forEach(function (type) { window.addEventListener(type, swallow, true); });
window.addEventListener('click', onClick, true);
window.addEventListener('keydown', onKey, true);
window.addEventListener('scroll', onLayout, true);
window.addEventListener('resize', onLayout);

scrollBackAfterReload();
post({ kv: true, type: 'pickerReady' });
post({ kv: true, type: 'designReady' });
