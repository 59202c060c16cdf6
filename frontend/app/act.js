// A shortcut can arrive twice, as the application menu's accelerator and as the page's own key
// handler; both paths name the action the same way, so one of them is swallowed.
export const ACT_WINDOW_MS = 250;

export function createAct(now = () => Date.now()) {
  const lastAct = new Map();
  return function act(name, fn) {
    const t = now();
    const last = lastAct.get(name);
    if (last !== undefined && t - last < ACT_WINDOW_MS) return false;
    lastAct.set(name, t);
    fn();
    return true;
  };
}

export const act = createAct();
