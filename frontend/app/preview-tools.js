// Picking an element for the chat and the design mode (text edits and comment pins). Both
// work only with a page that carries the intermediary's script, which says so with
// "pickerReady" and "designReady"; they are reset whenever the stage changes.
import { toHost } from './host-link.js';
import { byId, preview, press, toFrame } from './preview-state.js';
import { keptPins } from './preview-rules.js';

function setPicking(on) {
  preview.picking = on;
  press(byId('pick'), on);
  toFrame({ kv: 'pick', on });
}

function setDesigning(on) {
  preview.designing = on;
  press(byId('design'), on);
  toFrame({ kv: 'design', on });
}

function setPins(items) {
  preview.pins = items;
  byId('pinsN').textContent = String(items.length);
  byId('pinsSend').hidden = items.length === 0;
}

// A new stage: the page that could pick (if any) is gone until it says otherwise.
export function resetTools() {
  setPicking(false);
  byId('pick').disabled = true;
  byId('design').disabled = true;
}

function sendPins() {
  if (!preview.pins.length) return;
  toHost({ type: 'shell.sendPins', items: preview.pins });
  setPins([]);
  toFrame({ kv: 'pinsClear' });
  setDesigning(false);
}

// Answers of the page about picking and design; false for those that are not about them.
export function onToolAnswer(m) {
  switch (m.type) {
    case 'pickerReady':
      byId('pick').disabled = false;
      return true;
    case 'pickEnd':
      setPicking(false);
      return true;
    case 'picked':
      // Only the answer to the user's own picking: a page cannot attach things on its own.
      if (!preview.picking) return true;
      setPicking(false);
      toHost({ type: 'shell.attachElement', info: m.info });
      return true;
    case 'designReady':
      byId('design').disabled = false;
      setPins([]);
      if (preview.designing) toFrame({ kv: 'design', on: true });
      return true;
    case 'textEdit':
      if (typeof m.old === 'string' && typeof m.new === 'string') {
        toHost({ type: 'shell.textEdit', old: m.old, new: m.new, info: m.info });
      }
      return true;
    case 'pins': {
      const items = keptPins(m.items);
      if (items) setPins(items);
      return true;
    }
    default:
      return false;
  }
}

export function wireTools() {
  byId('pick').addEventListener('click', () => {
    if (preview.designing) setDesigning(false);
    setPicking(!preview.picking);
  });
  byId('design').addEventListener('click', () => {
    if (preview.picking) setPicking(false);
    setDesigning(!preview.designing);
  });
  byId('pinsSend').addEventListener('click', sendPins);
}
