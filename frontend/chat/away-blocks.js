// A long answer is drawn in blocks of parts (`.md-seal` > `.md-part`). Blocks far from the view
// give up their nodes and keep their markup, and take it up again as the view nears: the
// engine's heap then holds a few blocks, not the whole answer, and its sweeps stay short. The
// markup is kept beside each block weakly, so a block that leaves the page goes with its observer.
import { h } from '../common/markup.js';
import { GAP } from './md-blocks.js';
import { stableChunks } from './markdown.js';

export const SEAL_SIZE = 10;
const AWAY_MARGIN = '2500px 0px';
// Blocks drawn at once when a finished answer is shown: the end of it, where the view stands.
// The others stand in with the height a block of ten parts has about (the size chat.css gives a
// block not yet drawn), so that they do not all crowd into the view before their first drawing.
const DRAWN_AT_ONCE = 2;
const UNSEEN_HEIGHT = '400px';

// A block without its nodes names the code blocks of its markup, whose sources the registry
// keeps while they are on the page (code-registry.js).
function standIn(block, markup) {
  const ids = new Set([...markup.matchAll(/data-cb="(\d+)"/g)].map((m) => m[1]));
  if (ids.size) block.dataset.cbs = [...ids].join(' ');
}

function drawIn(block, markup) {
  block.insertAdjacentHTML('beforeend', markup);
  block.style.height = '';
  delete block.dataset.cbs;
}

export function awayKeeper() {
  const kept = new WeakMap();
  const observer = new IntersectionObserver((seen) => {
    for (const { target, isIntersecting, boundingClientRect } of seen) {
      const markup = kept.get(target);
      if (markup === undefined) continue;
      // A block not laid out (the answer hidden) has no size to stand in with: it keeps its nodes.
      if (!isIntersecting && target.firstChild && boundingClientRect.height > 0) {
        target.style.height = `${boundingClientRect.height}px`;
        target.replaceChildren();
        standIn(target, markup);
      } else if (isIntersecting && !target.firstChild) {
        drawIn(target, markup);
      }
    }
  }, { root: document.getElementById('log'), rootMargin: AWAY_MARGIN });
  return {
    keep(block, markup) {
      kept.set(block, markup);
      observer.observe(block);
    },
    end() {
      observer.disconnect();
    },
  };
}

// What a part holds: a gap before it once something was output, as between the blocks of one text.
export function partContent(html, afterOutput) {
  return afterOutput && html ? GAP + html : html;
}

export const partMarkup = (html, afterOutput) => `<div class="md-part">${partContent(html, afterOutput)}</div>`;

// A finished text as blocks: pieces rendered in order by `render`, the last blocks drawn now, the
// others when the view comes near them. The pieces' markup joined is the whole text's.
export function answerBlocks(text, render) {
  const body = h('div', { class: 'md' });
  const blocks = [];
  let markup = '';
  let parts = 0;
  let output = false;
  for (const piece of stableChunks(text)) {
    const html = render(piece);
    markup += partMarkup(html, output);
    output ||= Boolean(html);
    parts += 1;
    if (parts === SEAL_SIZE) {
      blocks.push(markup);
      markup = '';
      parts = 0;
    }
  }
  if (parts) blocks.push(markup);
  const keeper = awayKeeper();
  blocks.forEach((kept, i) => {
    const block = h('div', { class: 'md-seal' });
    if (i >= blocks.length - DRAWN_AT_ONCE) {
      drawIn(block, kept);
    } else {
      block.style.height = UNSEEN_HEIGHT;
      standIn(block, kept);
    }
    body.append(block);
    keeper.keep(block, kept);
  });
  return body;
}
