// The plan's messages, live and restored from a stored conversation.
import { on } from './state.js';
import { onPlan, onSubtask, onBudget, drawPlan, applySubtask } from './plan-card.js';
import { onQuestions, drawQuestions } from './plan-questions.js';
import { onAgreement, onAgreementMockup, onAgreementDone } from './agreement-card.js';
import { onOffer, onAccess, accessBox } from './plan-closing.js';

// Stored entries carry the whole message in `meta`; a restored plan is not live, and a restored
// form of questions stays answerable until a later user message.
const RESTORED = {
  plan: (meta) => drawPlan(meta, false),
  subtask: (meta) => applySubtask(meta, false),
  questions: drawQuestions,
  access: (meta) => accessBox(meta, false),
  budget: onBudget,
};

export function installPlans() {
  on('plan', onPlan);
  on('subtask', onSubtask);
  on('budget', onBudget);
  on('questions', onQuestions);
  on('agreement', onAgreement);
  on('agreementMockup', onAgreementMockup);
  on('agreementDone', onAgreementDone);
  on('offer', onOffer);
  on('access', onAccess);
  for (const [kind, fn] of Object.entries(RESTORED)) on(`restore:${kind}`, (meta) => fn(meta && typeof meta === 'object' ? meta : {}));
}
