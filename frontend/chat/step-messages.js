// The host's step messages: a tool call starts, prints, and ends.
import { S } from './state.js';
import { currentGroup } from './groups.js';
import { startStep, addOutput, completeStep } from './steps.js';
import { statusFor } from './tools.js';
import { setStage } from './status-line.js';
import { closeThinking } from './thinking.js';
import { removeStream } from './stream.js';
import { showWaiting } from './waiting.js';
import { scrollBottom } from './scroll.js';

const target = () => S.steps[S.steps.length - 1];

export function onStep(msg) {
  setStage(statusFor(msg.tool));
  closeThinking();
  removeStream();
  S.steps.push(startStep(msg.tool, msg.args, currentGroup()));
  scrollBottom();
}

export function onStepOut(msg) {
  const step = target();
  if (step && !step.done) addOutput(step, typeof msg.text === 'string' ? msg.text : '');
}

export function onStepDone(msg) {
  const step = target();
  if (!step || step.done) return;
  completeStep(step, msg, (Date.now() - step.start) / 1000);
  showWaiting();
  scrollBottom();
}
