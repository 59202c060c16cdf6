// The host's step messages: a tool call starts, prints, and ends.
import { S } from './state.js';
import { currentGroup, makeGroup } from './groups.js';
import { partFor } from './plan-card.js';
import { startStep, addOutput, completeStep } from './steps.js';
import { statusFor } from './tools.js';
import { setStage } from './status-line.js';
import { closeThinking } from './thinking.js';
import { removeStream } from './stream.js';
import { showWaiting } from './waiting.js';
import { scrollBottom } from './scroll.js';

// A parallel part's output and result go to its own current step, never to another's.
const target = (msg) => {
  const part = partFor(msg.subtask);
  return part ? part.step : S.steps[S.steps.length - 1];
};

export function onStep(msg) {
  setStage(statusFor(msg.tool));
  closeThinking();
  removeStream();
  const part = partFor(msg.subtask);
  if (part) {
    if (!part.group) part.group = makeGroup(part.label);
    part.step = startStep(msg.tool, msg.args, part.group);
  } else {
    S.steps.push(startStep(msg.tool, msg.args, currentGroup()));
  }
  scrollBottom();
}

export function onStepOut(msg) {
  const step = target(msg);
  if (step && !step.done) addOutput(step, typeof msg.text === 'string' ? msg.text : '');
}

export function onStepDone(msg) {
  const step = target(msg);
  if (!step || step.done) return;
  completeStep(step, msg, (Date.now() - step.start) / 1000);
  showWaiting();
  scrollBottom();
}
