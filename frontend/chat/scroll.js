// The feed follows new content while the user stays at the bottom, and stops as soon as the user
// scrolls up by hand. Only the user's gestures stop it; every scroll request within a frame costs
// one layout.
import { $, nextFrame, isEditable } from './dom.js';
import { log as logToHost } from './host-link.js';

const feed = () => $('log');
const st = { stick: true, own: false, queued: false, gesture: 0, lastTop: 0, press: 0 };

const distance = () => {
  const f = feed();
  return f.scrollHeight - f.scrollTop - f.clientHeight;
};
const nearBottom = (limit = 120) => distance() < limit;

function jump() {
  st.own = true;
  feed().scrollTop = feed().scrollHeight;
  st.lastTop = feed().scrollTop;
  nextFrame(() => (st.own = false));
}

function updateButton() {
  const listOpen = $('body').classList.contains('showList');
  $('toBottom').hidden = listOpen || nearBottom();
}

// Measuring needs a layout: once per frame at most.
let buttonQueued = false;
function queueButton() {
  if (buttonQueued) return;
  buttonQueued = true;
  nextFrame(() => {
    buttonQueued = false;
    updateButton();
  });
}

// While a whole conversation is being drawn, scrolling waits for the end.
let held = false;
export function holdScroll(on) {
  held = on;
}

export function scrollBottom(force = false) {
  if (held) return;
  if (force) {
    st.stick = true;
    jump();
  }
  if (st.stick && !st.queued) {
    st.queued = true;
    nextFrame(() => {
      st.queued = false;
      if (st.stick) jump();
    });
  }
  queueButton();
}

// Content put above the view leaves in view what was there, or the end if the feed was there.
export function keepPlace(fn) {
  const f = feed();
  const height = f.scrollHeight;
  const top = f.scrollTop;
  fn();
  const grown = f.scrollHeight - height;
  if (!grown) return;
  st.own = true;
  f.scrollTop = top + grown;
  st.lastTop = f.scrollTop;
  nextFrame(() => (st.own = false));
}

// After a restore the emptied feed must not count as a scroll upwards.
export function resetScroll() {
  st.stick = true;
  st.lastTop = 0;
}

function stop(reason) {
  if (!st.stick) return;
  st.stick = false;
  logToHost(`лента: перестала идти вниз — ${reason} (до низа ${Math.round(distance())} px)`);
}

const waitingCard = (el) => Boolean(el.closest?.('.card.waiting'));

export function installScroll() {
  const f = feed();
  const gesture = () => (st.gesture = Date.now());
  f.addEventListener('wheel', (e) => {
    gesture();
    if (e.deltaY < 0) stop('колесо вверх');
  }, { passive: true });
  let touchY = 0;
  f.addEventListener('touchstart', (e) => {
    gesture();
    touchY = e.touches[0]?.clientY ?? 0;
  }, { passive: true });
  f.addEventListener('touchmove', (e) => {
    gesture();
    if ((e.touches[0]?.clientY ?? 0) - touchY > 2) stop('касание');
  }, { passive: true });
  f.addEventListener('pointerdown', (e) => {
    st.press = Date.now();
    if (e.target === f) gesture();
  });
  f.addEventListener('keydown', (e) => {
    if (!['ArrowUp', 'PageUp', 'Home'].includes(e.key) || isEditable(e.target) || waitingCard(e.target)) return;
    gesture();
    stop(`клавиша ${e.key}`);
  });
  f.addEventListener('scroll', () => {
    const top = f.scrollTop;
    const moved = top - st.lastTop;
    st.lastTop = top;
    if (!st.own) {
      if (moved < -1 && Date.now() - st.gesture < 1500) stop('ползунок');
      else if (!st.stick && distance() <= 8) st.stick = true;
    }
    updateButton();
  }, { passive: true });

  $('toBottom').addEventListener('click', () => {
    st.stick = true;
    f.scrollTo({ top: f.scrollHeight, behavior: 'smooth' });
  });

  // Content that changes height by itself: pictures, fonts, unfolding blocks, a shown window.
  const sizes = new ResizeObserver(() => {
    if (st.stick && Date.now() - st.press > 600) jump();
    updateButton();
  });
  sizes.observe(f);
  new MutationObserver((records) => {
    for (const r of records) {
      r.addedNodes.forEach((n) => n.nodeType === 1 && sizes.observe(n));
      r.removedNodes.forEach((n) => n.nodeType === 1 && sizes.unobserve(n));
    }
  }).observe(f, { childList: true });
}
