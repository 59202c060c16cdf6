// The preview follows the agent: when the host says files of the shown site changed, the page
// reloads once the changes have settled. The page reloads itself where it is (its path and
// scroll kept); a page that does not answer within a short wait is reloaded by the window.
// No DOM: node --test loads it.
export const SETTLE_MS = 400;
export const ANSWER_MS = 800;

// ask(): tells the page to reload itself, false when it cannot be reached; reloadFrame(): the
// window's own reload; canReload(): something of the project is on the stage.
export function createSiteFollow({ ask, reloadFrame, canReload, setTimer = setTimeout, clearTimer = clearTimeout }) {
  let settle = 0;
  let answer = 0;

  function reloadNow() {
    settle = 0;
    if (!canReload()) return;
    clearTimer(answer);
    let reached = false;
    try {
      reached = ask() !== false;
    } catch {
      reached = false;
    }
    if (!reached) {
      answer = 0;
      reloadFrame();
      return;
    }
    answer = setTimer(() => {
      answer = 0;
      reloadFrame();
    }, ANSWER_MS);
  }

  return {
    // Files changed: one reload after the last of a burst.
    changed() {
      clearTimer(settle);
      settle = setTimer(reloadNow, SETTLE_MS);
    },
    // The page said it reloads itself.
    reloading() {
      clearTimer(answer);
      answer = 0;
    },
    // Something else now shows on the stage: nothing pending applies to it.
    reset() {
      clearTimer(settle);
      clearTimer(answer);
      settle = 0;
      answer = 0;
    },
  };
}
