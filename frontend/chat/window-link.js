// What the window around the chat learns about the chat, and asks of it, goes in `__zezodo`
// envelopes; the window never reads this page. Up: whether the feed shows a conversation, each
// time that changes. Down: the window's context menu opening or closing, scroll the feed to its
// end, put the cursor in the message field. Only the parent's messages get here (boot.js drops
// the others).
import { $ } from './dom.js';
import { envelope } from './host-link.js';
import { takeMenuState } from './menu-link.js';
import { scrollBottom } from './scroll.js';

// A conversation rather than nothing or the start tiles.
function showsThread(feed) {
  if (feed.children.length === 0) return false;
  const start = feed.querySelector(':scope > .start');
  return !start || feed.querySelector('.msg, .plan, .step, .grp, .ask') !== null;
}

const fromWindow = {
  menuState: takeMenuState,
  scrollEnd: () => scrollBottom(true),
  focusComposer: () => $('inp').focus(),
};

export function installWindowLink() {
  const feed = $('log');
  let told = showsThread(feed);
  envelope({ __zezodo: 'thread', on: told });
  // Only the feed's own children decide it: watching the whole tree would search the feed
  // again at every frame of a streaming answer.
  new MutationObserver(() => {
    const now = showsThread(feed);
    if (now === told) return;
    told = now;
    envelope({ __zezodo: 'thread', on: now });
  }).observe(feed, { childList: true });

  window.addEventListener('message', (e) => {
    const kind = e.data?.__zezodo;
    if (typeof kind !== 'string' || !Object.hasOwn(fromWindow, kind)) return;
    fromWindow[kind](e.data);
    e.stopImmediatePropagation();
  });
}
