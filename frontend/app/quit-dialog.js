// The quit dialog: the native layer kept the window open because work is under way and sent the
// host's warning as `closeGuard`. "Подождать" (or Esc) keeps the application open; "Закрыть всё
// равно" asks the native layer to quit now.
import { on } from './hub.js';
import { logToHost } from './host-link.js';
import { invoke } from './native.js';
import { quitItems } from './quit-rules.js';
import { reasonText } from './text.js';

const byId = (id) => document.getElementById(id);

function shown() {
  return byId('quitVeil').classList.contains('on');
}

function hide() {
  byId('quitVeil').classList.remove('on');
}

function show(text) {
  const list = byId('quitList');
  list.replaceChildren(...quitItems(text).map((item) => {
    const row = document.createElement('li');
    row.textContent = item;
    return row;
  }));
  byId('quitNow').disabled = false;
  byId('quitVeil').classList.add('on');
  byId('quitWait').focus({ preventScroll: true });
}

async function quitNow() {
  const button = byId('quitNow');
  button.disabled = true;
  try {
    await invoke('quit_now');
  } catch (error) {
    logToHost(`окно: quit_now: ${reasonText(error)}`);
    button.disabled = false;
  }
}

// Esc belongs to this dialog while it is shown, before every other handler of the page.
window.addEventListener('keydown', (e) => {
  if (e.key !== 'Escape' || !shown()) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  hide();
}, true);

byId('quitWait').addEventListener('click', hide);
byId('quitNow').addEventListener('click', quitNow);
on('closeGuard', show);
