// The order in which an incoming message is looked at. Kept apart from the handlers so that the
// order itself can be read, and tested, in one place.
export const OUTSIDE_TURN = new Set(['snippetOut', 'snippetDone', 'voiceDone']);

export const CLEARS_WAITING = new Set(['delta', 'reasoning', 'step', 'plan', 'agreement', 'final', 'error',
  'questions', 'offer', 'access', 'user', 'note', 'denied', 'approval', 'restore', 'reset']);

// Types that their own handler takes completely; the dispatch ends there.
export const OWN_HANDLER = new Set(['webInbox', 'reset', 'tabs', 'sessions', 'title', 'restore', 'models',
  'tariff', 'restoreInput', 'usage', 'settings', 'busy', 'project', 'queue', 'pending', 'image', 'workspace', 'kinds',
  'identity', 'context', 'clearAttachments', 'cardDone', 'mode', 'todos', 'ask', 'planReady', 'approval',
  'attached', 'route', 'plan', 'subtask', 'questions', 'agreement', 'agreementMockup', 'agreementDone', 'offer',
  'connectors', 'budget', 'access', 'reasoning', 'step', 'stepOut', 'stepDone', 'delta']);

// Handled after the live answer ends, without reaching the feed.
export const AFTER_STREAM = new Set(['notify', 'updateBanner', 'contextParts']);

export const STOPPED_TEXT = 'Задача прервана';

// `reset` and `restore` are what put a conversation on screen: the one they name becomes the
// active one instead of being measured against it (the tab strip may follow later, or never).
export function activeAfter(msg, activeSid) {
  const puts = msg && (msg.type === 'reset' || msg.type === 'restore');
  return puts && typeof msg.sid === 'string' && msg.sid ? msg.sid : activeSid;
}

// What becomes of one message: 'drop', 'outside', 'own' or 'feed'.
export function route(msg, activeSid) {
  if (!msg || typeof msg !== 'object' || typeof msg.type !== 'string') return 'drop';
  if (typeof msg.sid === 'string' && msg.sid && activeSid && msg.sid !== activeSid) return 'drop';
  if (OUTSIDE_TURN.has(msg.type)) return 'outside';
  if (msg.type === 'diff') return 'drop';
  if (msg.type === 'mode' && !('permissionMode' in msg)) return 'feed';
  if (OWN_HANDLER.has(msg.type)) return 'own';
  return 'feed';
}

export const endsTurn = (msg) => msg.type === 'final' || (msg.type === 'error' && Boolean(msg.sid));
