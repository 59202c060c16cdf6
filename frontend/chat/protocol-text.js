// Model output can carry pieces of the agent's own protocol (tool calls written as text, hidden
// reasoning, chat-template markers). They never show as prose: a stream hides them, a stored
// answer turns each call into a pill that says it was not carried out.
const BARS = '[|｜]';

const STREAM_RULES = [
  /```tool(?=\s|$)[\s\S]*?```/g,
  /```tool(?=\s|$)[\s\S]*$/,
  /<(?:antml:)?(?:tool_calls|function_calls|invoke|parameter|tool_call|tool_use|tool)[\s>][\s\S]*$/,
  new RegExp(`<${BARS}+\\s*DSML[\\s\\S]*$`),
  /\{\s*"tool"\s*:\s*"[\s\S]*$/,
  /<(think|thinking|reasoning)(?:\s[^>]*)?>[\s\S]*?(?:<\/\1\s*>|$)/gi,
  /<\|channel\|>\s*analysis[\s\S]*?(?:<\|end\|>|$)/g,
  new RegExp(
    '(?:<function=|\\[TOOL_CALLS\\]|<[|｜]tool[_▁]calls?[_▁]begin|<\\|tool_calls?_section_begin|' +
      '<\\|tool_call_begin|<\\|python_tag\\|>|<\\|channel\\|>\\s*commentary)[\\s\\S]*$',
  ),
  /<\|(?:start|end|return|message|channel)\|>(?:assistant|final)?/g,
];

export function visibleText(raw) {
  return STREAM_RULES.reduce((text, rule) => text.replace(rule, ''), String(raw ?? ''));
}

// Stands in for "the text goes on" after a stretch of a stream: a stretch whose protocol is
// all closed gives it back untouched.
const GOES_ON = '\u0001\u0002';

// The visible text of a growing stream at the cost of its newest part, not of the whole. The
// stream is settled up to its last line break whenever that stretch leaves nothing open: no
// hidden block or call that runs to its end, so nothing that comes later can change what it
// shows. Every rule's match starts at a marker of its own, which cannot span a line break but
// for the brace of a JSON call, so the settled text is followed by text it cannot reach into.
export class VisibleStream {
  constructor() {
    this.raw = '';
    this.from = 0; // where the unsettled part of raw begins
    this.settled = ''; // the visible text of raw up to `from`
  }

  add(piece) {
    this.raw += piece;
  }

  text() {
    const rest = this.raw.slice(this.from);
    const end = rest.lastIndexOf('\n') + 1;
    if (end > 0) {
      const shown = visibleText(rest.slice(0, end) + GOES_ON);
      const head = shown.slice(0, -GOES_ON.length);
      if (shown.endsWith(`\n${GOES_ON}`) && !head.trimEnd().endsWith('{')) {
        this.settled += head;
        this.from += end;
        return this.settled + visibleText(rest.slice(end));
      }
    }
    return this.settled + visibleText(rest);
  }
}

const DSML_BLOCK = new RegExp(
  `<${BARS}+DSML${BARS}+(tool_calls|function_calls|calls)>([\\s\\S]*?)(?:<\\/${BARS}+DSML${BARS}+\\1>|$)`,
  'g',
);
const TOOL_BLOCK = /<tool>\s*<tool_call>([\s\S]*?)(?:<\/tool>|$)/g;
const JSON_LINE = /^[ \t]*\{\s*"tool"\s*:.*$/gm;
const BARE_MARK = /^[ \t]*tool_call[ \t]*$/gm;

const nameIn = (body) => (/name\s*=\s*"([^"]*)"/.exec(body) || /"name"\s*:\s*"([^"]*)"/.exec(body) || [])[1] || '';

// Splits a stored answer into the text to render and the names of the calls it carried as text.
export function cleanAnswer(text) {
  const calls = [];
  const s = String(text ?? '')
    .replace(DSML_BLOCK, (_, _kind, body) => (calls.push(nameIn(body)), ''))
    .replace(TOOL_BLOCK, (_, body) => (calls.push(nameIn(body)), ''))
    .replace(JSON_LINE, (line) => {
      try {
        const call = JSON.parse(line);
        if (call && typeof call === 'object' && Object.keys(call)[0] === 'tool') {
          calls.push(typeof call.tool === 'string' ? call.tool : '');
          return '';
        }
      } catch {
        // not a call: an ordinary line that happens to start like one
      }
      return line;
    })
    .replace(BARE_MARK, '');
  return { text: s.trim() ? s : '', calls };
}

export function callName(name) {
  if (!name) return 'инструмент';
  return name.replace(/^browser_browser_|^browser_/, 'браузер · ').replace(/_/g, ' ');
}
