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
