// The agent's own browser as the user sees it: after each action of the agent there, and after
// each look at a page, the host sends the last frame with the address and the action.
import { currentViewSid } from './host-router.js';
import { on } from './hub.js';
import { layout } from './layout.js';
import * as rules from './media-rules.js';
import { byId, preview } from './preview-state.js';
import { drawTabs, setPvMode } from './preview-media.js';
import { handleShell } from './shell-messages.js';

let lastTurn = -1;

function drawFrame() {
  const frame = preview.agentFrame;
  byId('avAct').textContent = frame && typeof frame.action === 'string' && frame.action
    ? frame.action : rules.NO_FRAME_TEXT;
  byId('avUrl').textContent = frame && typeof frame.url === 'string' ? frame.url : '';
  const img = byId('avImg');
  if (frame && typeof frame.image === 'string' && frame.image) img.src = frame.image;
  else img.removeAttribute('src');
  if (preview.mode === 'agent') byId('url').value = frame && typeof frame.url === 'string' ? frame.url : '';
}

// The user looking at their own site is not taken away from it.
const paneIsFree = () => !layout.pane || (layout.view === 'preview' && !byId('noPreview').hidden);

function onFrame(m) {
  const step = rules.frameStep(m, currentViewSid(), lastTurn);
  if (step.ignore) return;
  preview.agentFrame = m;
  byId('avLive').hidden = false;
  drawTabs();
  if (step.firstOfTurn) lastTurn = m.turn;
  if (preview.mode === 'agent') drawFrame();
  else if (step.firstOfTurn && paneIsFree()) setPvMode('agent');
}

handleShell('shell.agentFrame', onFrame);
handleShell('shell.agentIdle', () => {
  byId('avLive').hidden = true;
});
on('agent-view-shown', drawFrame);
