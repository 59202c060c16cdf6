// Conversation-restore helpers, loaded as a classic script before the window script and
// published as the global ZezodoRestore.
(function (global) {
  'use strict';

  const isEntry = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

  // A stored conversation is a list; on its way through the host it may arrive as an object
  // keyed by position ("0", "1", "10"…), which must be put back in numeric order.
  function asEntries(v) {
    if (Array.isArray(v)) return v;
    if (v === null || typeof v !== 'object') return [];
    const rank = (key) => {
      const n = Number(key);
      return Number.isFinite(n) ? n : Infinity;
    };
    return Object.keys(v)
      .sort((a, b) => rank(a) - rank(b))
      .map((key) => v[key])
      .filter(isEntry);
  }

  const nonEmpty = (s) => typeof s === 'string' && s !== '';

  // The feed on screen is live (and must not be rebuilt) only when it already shows this very
  // conversation with some content in it.
  function shouldKeepLive(viewSid, sid, hasThread) {
    return nonEmpty(viewSid) && nonEmpty(sid) && viewSid === sid && hasThread === true;
  }

  global.ZezodoRestore = Object.freeze({ asEntries, shouldKeepLive });
})(globalThis);
