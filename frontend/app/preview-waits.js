// Before a screenshot or a PDF the window asks the page where it is: the page may have moved
// away from the address the window loaded. Each kind waits at most 800 ms; an answer serves the
// screenshot first, and an answer after its wait ended is ignored. No DOM: node --test loads it.
const WHERE_WAIT_MS = 800;

// ask(): posts "where" to the page; false or a throw means the page cannot be reached, and the
// wait ends at once without an answer.
export function createWhereWaits({ ask, setTimer = setTimeout, clearTimer = clearTimeout }) {
  const waits = new Map(); // kind → { done, timer }

  function finish(kind, answer) {
    const wait = waits.get(kind);
    if (!wait) return;
    waits.delete(kind);
    clearTimer(wait.timer);
    wait.done(answer);
  }

  return {
    pending: (kind) => waits.has(kind),
    // done(answer or null) runs once, when the answer comes or the wait ends.
    start(kind, done) {
      if (waits.has(kind)) return false;
      waits.set(kind, { done, timer: setTimer(() => finish(kind, null), WHERE_WAIT_MS) });
      let reached = false;
      try {
        reached = ask() !== false;
      } catch {
        reached = false;
      }
      if (!reached) finish(kind, null);
      return true;
    },
    answer(message) {
      if (waits.has('shot')) finish('shot', message);
      else if (waits.has('pdf')) finish('pdf', message);
    },
  };
}
