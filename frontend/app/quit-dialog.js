// The quit dialog: the native layer kept the window open because work is under way and sent the
// host's warning as `closeGuard`. "Подождать" (or Esc, or a click beside the card) keeps the application open; "Закрыть всё
// равно" asks the native layer to quit now.
import { on } from './hub.js';
import { logToHost } from './host-link.js';
import { invoke } from './native.js';
import { quitItems } from './quit-rules.js';
import { reasonText } from './text.js';
import { closeVeil, openVeil } from './veil.js';

const byId = (id) => document.getElementById(id);

function show(text) {
  const list = byId('quitList');
  list.replaceChildren(...quitItems(text).map((item) => {
    const row = document.createElement('li');
    row.textContent = item;
    return row;
  }));
  byId('quitNow').disabled = false;
  openVeil('quitVeil', { focus: byId('quitWait') });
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

byId('quitWait').addEventListener('click', () => closeVeil('quitVeil'));
byId('quitNow').addEventListener('click', quitNow);
on('closeGuard', show);
