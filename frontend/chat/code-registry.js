// Sources of the code blocks on the page, by number, for their copy and run buttons. It keeps
// the array's contract that the Markdown renderer and the live answer rely on (`push` gives the
// new length, setting `length` forgets the blocks from there on), but lets go of the sources of
// blocks that have left the page: a long conversation streams answers that are drawn, redrawn
// and removed many times over. The blocks still shown are asked for only when the registry has
// doubled since it last asked, and never in the task that registered them (their markup may not
// be on the page yet), so a block costs nothing more on average.
const FLOOR = 256;

export class CodeRegistry {
  // shownIds: the numbers of the blocks on the page; later: runs a function in a later task.
  constructor(shownIds, later = (fn) => setTimeout(fn, 0)) {
    this.sources = new Map();
    this.next = 0;
    this.limit = FLOOR;
    this.queued = false;
    this.shownIds = shownIds;
    this.later = later;
  }

  get length() {
    return this.next;
  }

  set length(n) {
    for (let i = n; i < this.next; i += 1) this.sources.delete(i);
    this.next = Math.min(this.next, n);
  }

  push(source) {
    this.sources.set(this.next, source);
    this.next += 1;
    if (this.sources.size >= this.limit && !this.queued) {
      this.queued = true;
      this.later(() => this.prune());
    }
    return this.next;
  }

  at(i) {
    return this.sources.get(i);
  }

  get size() {
    return this.sources.size;
  }

  prune() {
    this.queued = false;
    const shown = new Set(this.shownIds());
    for (const id of this.sources.keys()) if (!shown.has(id)) this.sources.delete(id);
    this.limit = Math.max(FLOOR, this.sources.size * 2);
  }
}

// The numbers carried by the code blocks in the document, and by the blocks of a long answer
// that keep their markup away from the view (away-blocks.js).
export const blocksOnPage = () => [
  ...[...document.querySelectorAll('.cb[data-cb]')].map((el) => Number(el.dataset.cb)),
  ...[...document.querySelectorAll('.md-seal[data-cbs]')].flatMap((el) => el.dataset.cbs.split(' ').map(Number)),
];
