// Drawing the entries of a stored conversation, in order, at the end of the feed (or of the
// fragment being built).
import { handlers } from './state.js';
import { startStep, completeStep } from './steps.js';
import { currentGroup } from './groups.js';
import { addMessage } from './messages.js';
import { imageCard } from './feed-cards.js';
import { toolOfEntry, resultOk } from './restore-rules.js';
import { closeOpenForms } from './plan-questions.js';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// Cards of later conversation kinds (plans, subtasks, questions, access, budget) rebuild
// themselves from `meta` through a handler registered as "restore:" + kind.
function drawEntry(entry, pending) {
  const text = typeof entry.text === 'string' ? entry.text : '';
  const meta = isObject(entry.meta) ? entry.meta : {};
  const card = `restore:${entry.kind}`;
  if (entry.kind === 'user') closeOpenForms();
  if (handlers.has(card)) {
    handlers.emit(card, meta, entry);
    return pending;
  }
  if (entry.kind === 'tool') {
    if (pending) completeStep(pending, { ok: true });
    const { tool, args } = toolOfEntry(entry);
    return startStep(tool, args, currentGroup());
  }
  if (entry.kind === 'result' && pending) {
    completeStep(pending, { ok: resultOk(entry), text, stats: meta.stats, diff: meta.diff });
    return null;
  }
  if (entry.kind === 'image') {
    imageCard({ url: meta.url, path: text, prompt: meta.prompt, aspect: meta.aspect });
    return pending;
  }
  const kind = typeof entry.kind === 'string' && entry.kind ? entry.kind : 'note';
  const fields = kind === 'user' ? { auto: meta.auto, attach: meta.attach, files: meta.files }
    : kind === 'error' ? { retry: meta.retry === true } : {};
  addMessage(kind, text, entry.ts, fields);
  return pending;
}

// Entries [from, to), keeping at most one step that waits for its result; gives that step.
export function drawEntries(entries, from, to, pending = null) {
  let waiting = pending;
  for (let i = from; i < to; i += 1) waiting = drawEntry(entries[i], waiting);
  return waiting;
}
