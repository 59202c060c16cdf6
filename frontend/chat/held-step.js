// After a permission card: the step it held up goes on below the card, so the user sees what
// follows the answer; without such a step the status line says how the turn goes on.
import { S } from './state.js';
import { feed, closeGroup } from './feed.js';
import { statusFor } from './tools.js';
import { setStage } from './status-line.js';
import { showWaiting } from './waiting.js';
import { scrollBottom } from './scroll.js';

// The last open, unfinished step of the tool (of any tool when the card names none).
function heldStep(tool) {
  for (let i = S.steps.length - 1; i >= 0; i -= 1) {
    const step = S.steps[i];
    if (!step.done && (!tool || step.tool === tool)) return step;
  }
  return null;
}

export function resumeHeldStep(tool, accepted) {
  const step = accepted ? heldStep(tool) : null;
  if (!step) {
    setStage(accepted ? 'Продолжаю' : 'Отклонено — продолжаю без этого действия', true);
    if (accepted) showWaiting();
    return;
  }
  closeGroup();
  feed().appendChild(step.group.el);
  step.group.el.classList.add('open');
  step.el.classList.add('open');
  step.start = Date.now();
  S.group = step.group;
  setStage(statusFor(step.tool), true);
  scrollBottom(true);
}
