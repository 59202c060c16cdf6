// What the preview pane's modules share: the previewed origin, the device width, the modes,
// the pins, and the one guarded way to talk to the page in the frame.
export const preview = {
  origin: '', // previewOrigin: empty while nothing is previewed
  deviceW: 0,
  picking: false,
  designing: false,
  pins: [],
  mode: 'site', // pvMode
  media: { decks: [], images: [], site: false },
  agentFrame: null, // the agent's last browser frame
};

export const byId = (id) => document.getElementById(id);
export const frame = () => byId('frame');

// The page may be gone, foreign or mid-navigation: a post that cannot be made reports false.
export function toFrame(msg) {
  try {
    const target = frame().contentWindow;
    if (!target) return false;
    target.postMessage(msg, '*');
    return true;
  } catch {
    return false;
  }
}

export function press(el, on) {
  el.classList.toggle('on', on);
  el.setAttribute('aria-pressed', String(on));
}
