// Inline formatting of one piece of already escaped text (a line, list item, quote line or table
// cell). Links, code and literal characters are set aside as numbered placeholders so that later
// rules never see their markup; the placeholders go back at the end.
const OPEN = '\u0001';
const CLOSE = '\u0002';
const SLOT = /\u0001(\d+)\u0002/g;

const ANGLE_URL = /&lt;(https?:\/\/(?:[^\s<>&]|&amp;)+)&gt;/g;
const CODE_SPAN = /(?<!`)(`+)(?!`)(.*?[^`])\1(?!`)/g;
// An address or title never holds a piece set aside before (a code span, an angle-bracket
// link): restored inside an attribute, its markup would garble the answer. Such a link stays text.
const WEB_LINK = /(!?)\[([^\]\n]*)\]\((https?:\/\/(?:[^\s()\u0001\u0002]|\([^\s()\u0001\u0002]*\))+)(?:\s+&quot;(?:(?!&quot;)[^\u0001\u0002])*&quot;)?\)/g;
const OTHER_LINK = /\[([^\]\n]*)\]\(([^\s()\u0001\u0002]+)\)/g;
const PROSE_COLOUR = /(^|[\s(«—:,]|&quot;|&#39;)(#(?:[0-9a-fA-F]{8}|[0-9a-fA-F]{6}))(?![0-9A-Za-z_])/g;
const BARE_URL = /(^|[^A-Za-z0-9/])(https?:\/\/(?:(?!&lt;|&gt;|&quot;|&#39;)[^\s<>`*\u0000-\u0002])+)/g;
const CODE_COLOUR =
  /^(?:#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})|(?:rgba?|hsla?)\([0-9 .,%/]*\))$/;
const LITERAL = /\\(&gt;|[\\*_[\]()#+\-.!|~])/g;
const CUT_CHARS = new Set(['.', ',', ':', ';', '!', '?', '»', '”', '’', ']']);
const CUT_ENTITIES = ['&quot;', '&#39;', '&gt;'];

export function link(url, label) {
  return `<a class="ln" data-url="${url}">${label}</a>`;
}

const swatch = (colour) => `<span class="sw" style="background:${colour}"></span>`;
const count = (s, c) => s.split(c).length - 1;

// Trailing punctuation belongs to the sentence, not the address; a ")" stays while it closes an
// opening one inside the address. An escaped "&amp;" is one character and never cut apart.
export function trimAddress(url) {
  let end = url;
  for (;;) {
    if (end.endsWith('&amp;')) break;
    const entity = CUT_ENTITIES.find((e) => end.endsWith(e));
    if (entity) {
      end = end.slice(0, -entity.length);
      continue;
    }
    const last = end.slice(-1);
    if (last === ')' && count(end, '(') < count(end, ')')) end = end.slice(0, -1);
    else if (CUT_CHARS.has(last)) end = end.slice(0, -1);
    else break;
  }
  return end;
}

export function inline(text) {
  const kept = [];
  const keep = (html) => `${OPEN}${kept.push(html) - 1}${CLOSE}`;
  const bare = (s) =>
    s.replace(BARE_URL, (all, before, url) => {
      const addr = trimAddress(url);
      if (!/^https?:\/\/./.test(addr)) return all;
      return before + keep(link(addr, addr)) + url.slice(addr.length);
    });

  let s = text.replace(ANGLE_URL, (_, url) => keep(link(url, url)));
  s = s.replace(CODE_SPAN, (_, ticks, content) => {
    let body = content;
    if (body.length > 1 && body.startsWith(' ') && body.endsWith(' ') && body.trim()) body = body.slice(1, -1);
    const colour = body.trim();
    const sw = CODE_COLOUR.test(colour) ? swatch(colour) : '';
    return keep(`<code class="ic">${sw}${bare(body)}</code>`);
  });
  s = s.replace(WEB_LINK, (_, bang, label, url) =>
    keep(link(url, (bang ? '🖼 ' : '') + emphasis(label || url, keep))),
  );
  s = s.replace(OTHER_LINK, (_, label, target) =>
    keep(`<span class="lt" title="${target}">${emphasis(label, keep)}</span>`),
  );
  s = s.replace(PROSE_COLOUR, (_, before, colour) => before + keep(`<code class="ic">${swatch(colour)}${colour}</code>`));
  s = bare(s);
  s = emphasis(s, keep);
  // Pieces nest (a link inside a code span), so restore until nothing changes.
  for (let before = ''; before !== s; ) {
    before = s;
    s = s.replace(SLOT, (_, i) => kept[Number(i)] ?? '');
  }
  return s;
}

function emphasis(text, keep) {
  return text
    .replace(LITERAL, (_, c) => keep(c))
    .replace(/\*\*([^*\s](?:[^*]*[^*\s])?)\*\*/g, '<b>$1</b>')
    .replace(/(^|[^A-Za-z0-9_])__(\S(?:.*?\S)?)__(?![A-Za-z0-9_])/g, '$1<b>$2</b>')
    .replace(/(^|[^*A-Za-z0-9_])\*([^*\s](?:[^*]*[^*\s])?)\*(?![*A-Za-z0-9_])/g, '$1<i>$2</i>')
    .replace(/~~([^~\s](?:[^~]*[^~\s])?)~~/g, '<s>$1</s>');
}
