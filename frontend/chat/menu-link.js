// The window draws the context menu over the chat. The page reports what lay under the pointer
// and everything that must close that menu; while it is open, Escape only closes it.
import { S } from './state.js';
import { envelope } from './host-link.js';
import { isEditable } from './dom.js';

let reported = false;
const close = (why) => envelope({ __zezodo: 'menuClose', why });
const inField = (el) => isEditable(el) || Boolean(el?.closest?.('input, textarea, [contenteditable="true"]'));

export function installMenuLink() {
  window.addEventListener('contextmenu', (e) => {
    if (inField(e.target)) return;
    e.preventDefault();
    const selection = String(window.getSelection() || '').trim().slice(0, 20000);
    const row = e.target.closest?.('[data-path]');
    const pre = e.target.closest?.('pre');
    reported = selection !== '';
    envelope({
      __zezodo: 'menu', x: e.clientX, y: e.clientY, selection,
      path: row ? row.getAttribute('data-path') : '',
      code: pre ? pre.innerText.slice(0, 50000) : '',
    });
  });
  window.addEventListener('pointerdown', () => {
    reported = false;
    close('click');
  }, true);
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    close('esc');
    if (!S.menuOpen) return;
    e.preventDefault();
    e.stopImmediatePropagation();
  }, true);
  window.addEventListener('wheel', () => close('scroll'), { passive: true });
  document.addEventListener('selectionchange', () => {
    if (reported && !String(window.getSelection() || '').trim()) {
      reported = false;
      close('selection');
    }
  });
  window.addEventListener('blur', () => close('blur'));
}

export function takeMenuState(data) {
  S.menuOpen = data.open === true;
}
