import { test } from 'node:test';
import assert from 'node:assert/strict';
import { md, stableChunks, joinRendered } from '../chat/markdown.js';
import { inline, trimAddress } from '../chat/md-inline.js';
import { splitRow } from '../chat/md-blocks.js';

const render = (text, opts) => md(text, opts);

test('inline rules', () => {
  const cases = [
    ['file mask in backticks stays literal', 'run `*.js` now', '<code class="ic">*.js</code>'],
    ['two masks in prose make no italics', 'copy *.js and *.ts here', 'copy *.js and *.ts here'],
    ['bold and italic', '**a b** and *c*', '<b>a b</b> and <i>c</i>'],
    ['bold needs no space inside', '** a **', '** a **'],
    ['single underscores never italicise', 'snake_case_name', 'snake_case_name'],
    ['double underscores inside a word stay', 'a__b__c', 'a__b__c'],
    ['double underscores bold', 'x __b__ y', 'x <b>b</b> y'],
    ['strike', '~~old~~', '<s>old</s>'],
    ['backslash shows the character', '\\*not\\*', '*not*'],
    ['code span trims one space each side', '`` `x` ``', '<code class="ic">`x`</code>'],
    ['code colour gets a square', '`#0f0`', 'style="background:#0f0"'],
    ['rgb colour in code', '`rgb(1, 2, 3)`', 'style="background:rgb(1, 2, 3)"'],
    ['colour in prose before a full stop', 'цвет #DDF160.', '<span class="sw" style="background:#DDF160"></span>#DDF160</code>.'],
    ['three-digit code in prose stays a word', 'see #add and #top', 'see #add and #top'],
    ['project path link is a label with a tooltip', '[файл](src/app.js)', '<span class="lt" title="src/app.js">файл</span>'],
    ['web link', '[сайт](https://a.ru/x)', '<a class="ln" data-url="https://a.ru/x">сайт</a>'],
    ['link keeps balanced parentheses', '[w](https://w.org/A_(b))', 'data-url="https://w.org/A_(b)"'],
    ['link with a title', '[t](https://a.ru "Заголовок")', '<a class="ln" data-url="https://a.ru">t</a>'],
    ['image is never loaded', '![кот](https://a.ru/c.png)', '<a class="ln" data-url="https://a.ru/c.png">🖼 кот</a>'],
    ['angle address', '<https://a.ru/?a=1&b=2>', '<a class="ln" data-url="https://a.ru/?a=1&amp;b=2">'],
    ['bare address cut before ")."', '(see https://a.ru/x).', '(see <a class="ln" data-url="https://a.ru/x">https://a.ru/x</a>).'],
    ['bare address keeps its own parentheses', 'https://w.org/A_(b) ok', 'data-url="https://w.org/A_(b)"'],
    ['bare address stops at a quote', '"https://a.ru/q"', '&quot;<a class="ln" data-url="https://a.ru/q">https://a.ru/q</a>&quot;'],
    ['address after a letter is not linked', 'xhttps://a.ru', 'xhttps://a.ru'],
    ['guillemet is cut', '«https://a.ru»', '«<a class="ln" data-url="https://a.ru">https://a.ru</a>»'],
    ['address inside code is linked', '`curl https://a.ru`', '<code class="ic">curl <a class="ln" data-url="https://a.ru">'],
  ];
  for (const [name, src, want] of cases) assert.ok(render(src).includes(want), `${name}: ${render(src)}`);
});

test('trailing characters of bare addresses', () => {
  const cases = [
    ['https://a.ru/x.', 'https://a.ru/x'],
    ['https://a.ru/x).', 'https://a.ru/x'],
    ['https://a.ru/(x))', 'https://a.ru/(x)'],
    ['https://a.ru/?a&amp;', 'https://a.ru/?a&amp;'],
    ['https://a.ru/;', 'https://a.ru/'],
    ['https://a.ru/]', 'https://a.ru/'],
  ];
  for (const [url, want] of cases) assert.equal(trimAddress(url), want, url);
});

test('block rules', () => {
  const cases = [
    ['numbered list is one list', '1. a\n2. b\n3. c', '<ol class="md-list"><li>a</li><li>b</li><li>c</li></ol>'],
    ['list starting at 3', '3. a\n4. b', '<ol class="md-list" start="3">'],
    ['nine items keep the narrow indent', Array.from({ length: 9 }, (_, i) => `${i + 1}. x`).join('\n'), '<ol class="md-list"><li>'],
    ['ten items widen it for two digits', Array.from({ length: 10 }, (_, i) => `${i + 1}. x`).join('\n'), '<ol class="md-list" style="--digits:2"><li>'],
    ['numbers counted from the start', '98. a\n99. b\n100. c', '<ol class="md-list" start="98" style="--digits:3"><li>'],
    ['items numbered alike still count on', Array.from({ length: 12 }, () => '1. x').join('\n'), '<ol class="md-list" style="--digits:2">'],
    ['a nested long list widens only itself', '1. a\n   10. b\n   11. c\n2. d', '<ol class="md-list"><li>a<ol class="md-list" start="10" style="--digits:2"><li>b'],
    ['a bullet list is never widened', Array.from({ length: 12 }, () => '- x').join('\n'), '<ul class="md-list"><li>'],
    ['other type at the same indentation starts a new list', '- a\n1. b', '<ul class="md-list"><li>a</li></ul><ol class="md-list"><li>b</li></ol>'],
    ['nested list', '- a\n  - b\n- c', '<ul class="md-list"><li>a<ul class="md-list"><li>b</li></ul></li><li>c</li></ul>'],
    ['blank line inside a list keeps it', '- a\n\n- b', '<ul class="md-list"><li>a</li><li>b</li></ul>'],
    ['gap before a list after text', 'x\n\n- a', '<div class="md-p">x</div><div class="md-gap"></div><ul'],
    ['task items', '- [ ] open\n- [x] done', '<span class="md-task">☐</span> open</li><li><span class="md-task">☑</span> done'],
    ['continuation line', '- a\n  more', '<li>a<br>more</li>'],
    ['rule is not a list', '- - -', '<hr class="md-hr">'],
    ['heading of five # is level 4', '##### Five', '<h4 class="md-h">Five</h4>'],
    ['closing hashes dropped', '## Two ##', '<h2 class="md-h">Two</h2>'],
    ['quote keeps lines', '> a\n>\n> b', '<div class="md-quote"><div class="md-p">a</div><div class="md-p"><br></div><div class="md-p">b</div></div>'],
    ['lines are not joined', 'a\nb', '<div class="md-p">a</div><div class="md-p">b</div>'],
    ['short row gets empty cells, \\| is a bar', '| a | b |\n|---|---|\n| x \\| y |', '<td>x | y</td><td></td>'],
    ['extra cells dropped', '| a |\n|---|\n| 1 | 2 |', '<tbody><tr><td>1</td></tr></tbody>'],
    ['alignment', '| a | b | c |\n|:-:|--:|:--|\n', '<th class="a-c">a</th><th class="a-r">b</th><th>c</th>'],
  ];
  for (const [name, src, want] of cases) assert.ok(render(src).includes(want), `${name}: ${render(src)}`);
});

test('table rows split outside code only', () => {
  assert.deepEqual(splitRow('| `a|b` | c \\| d |'), ['`a|b`', 'c | d']);
  assert.deepEqual(splitRow('x|y'), ['x', 'y']);
});

test('fenced code blocks', () => {
  const reg = [];
  const html = render('see https://a.ru\n```js\nlet a = 1\n```\nafter', { registry: reg });
  assert.ok(html.includes('data-url="https://a.ru">https://a.ru</a></div><div class="cb"'), 'address before a fence keeps the block');
  assert.deepEqual(reg, ['let a = 1']);

  const cases = [
    ['unclosed fence runs to the end', '```py\nx = 1\n', 'x = <span class="hn">1</span>', ['x = 1']],
    ['longer closing fence closes', '````\na\n``````\nb', '<div class="md-p">b</div>', ['a']],
    ['shorter fence does not close', '````\na\n```\n', '<span class="cb-n">2 стр.</span>', ['a\n```']],
    ['tilde fence with words after the language', '~~~ts title=x\nconst a\n~~~', '<span class="cb-lang">ts</span>', ['const a']],
    ['indented fence strips its indentation', '  ```\n  a\n    b\n  ```', '<code>a\n  b</code>', ['a\n  b']],
    ['c++ language label', '```c++\nint a;\n```', '<span class="cb-lang">c++</span>', ['int a;']],
    ['five lines get a gutter', '```\n1\n2\n3\n4\n5\n```', '<div class="cb-gut" aria-hidden="true">1\n2\n3\n4\n5</div>', ['1\n2\n3\n4\n5']],
  ];
  for (const [name, src, want, sources] of cases) {
    const registry = [];
    const out = render(src, { registry });
    assert.ok(out.includes(want), `${name}: ${out}`);
    assert.deepEqual(registry, sources, name);
  }
});

test('shell blocks', () => {
  const cases = [
    ['console transcript: one prompt, output in grey', '```console\n$ npm test\nok 1\n```', true,
      '<span class="pr">$</span> npm test\n<span class="out">ok 1</span>'],
    ['heredoc body has no prompts', '```bash\ncat <<EOF > a\nx\nEOF\nls\n```', true,
      '<span class="pr">$</span> cat &lt;&lt;EOF &gt; a\nx\nEOF\n<span class="pr">$</span> ls'],
    ['continued line and comments', '```sh\n# setup\nnpm i \\\n  -D x\n```', true,
      '<span class="hc"># setup</span>\n<span class="pr">$</span> npm i \\\n  -D x'],
    ['no language but a $ line is shell', '```\n$ ls\n```', true, '<span class="pr">$</span> ls'],
    ['run button only in the application', '```bash\nls\n```', false, '<span class="cb-lang">терминал</span>'],
  ];
  for (const [name, src, embedded, want] of cases) {
    const out = render(src, { embedded });
    assert.ok(out.includes(want), `${name}: ${out}`);
    assert.equal(out.includes('cb-run'), embedded, name);
  }
  assert.ok(!render('```bash\nls\n```').includes('cb-gut'), 'shell blocks have no gutter');
});

// Model text must never become markup: whatever comes in, the only tags are the renderer's own,
// with the renderer's own attributes, and nothing can load or run.
const ALLOWED_TAGS = new Set(['div', 'span', 'a', 'b', 'i', 's', 'code', 'pre', 'br', 'hr', 'ul', 'ol', 'li',
  'h1', 'h2', 'h3', 'h4', 'table', 'thead', 'tbody', 'tr', 'th', 'td', 'button']);
const ALLOWED_ATTRS = new Set(['class', 'data-url', 'data-cb', 'title', 'style', 'start', 'type', 'aria-hidden']);

function assertInert(html, label) {
  for (const [, tag, attrs] of html.matchAll(/<\/?([a-zA-Z0-9]+)([^>]*)>/g)) {
    assert.ok(ALLOWED_TAGS.has(tag), `${label}: tag ${tag} in ${html}`);
    for (const [, name, value] of attrs.matchAll(/\s([a-zA-Z-]+)="([^"]*)"/g)) {
      assert.ok(ALLOWED_ATTRS.has(name), `${label}: attribute ${name}`);
      if (name === 'style') assert.match(value, /^background:[#a-zA-Z0-9(),. %/]+$/, label);
      if (name === 'data-url') assert.match(value, /^https?:\/\//, label);
    }
    const rest = attrs.replace(/\s[a-zA-Z-]+="[^"]*"/g, '').trim();
    assert.equal(rest, '', `${label}: stray attribute text ${rest}`);
  }
}

test('hostile inputs render as text', () => {
  const hostile = [
    '<img src=x onerror=alert(1)>',
    '<script>alert(1)</script>',
    '[click](javascript:alert(1))',
    '[click](javascript:alert)',
    '![x](javascript:alert(1))',
    '<a href="javascript:alert(1)">x</a>',
    '`<b onmouseover=x>`',
    '```html\n<script>alert(1)</script>\n```',
    '```bash\n$ echo "<img src=x onerror=y>"\n<svg onload=z>\n```',
    '```\n<iframe src=//evil>',
    '[x](https://a.ru/"onmouseover="alert(1))',
    'https://a.ru/"><img src=x>',
    '<https://a.ru/"onclick="x">',
    '`#fff;background:url(//evil)`',
    '`rgb(1,2,3);x:url(y)`',
    '| <b>x</b> | `<i>` |\n|---|---|\n| <img src=x> | y |',
    '> <script>x</script>',
    '- [ ] <img src=x>',
    '\u0000\u00010\u0002 forged placeholder \u00000\u0000',
    '**<img src=x onerror=1>**',
    'x'.repeat(200000),
    '# <style>*{display:none}</style>',
  ];
  for (const text of hostile) {
    const html = render(text, { embedded: true });
    assertInert(html, text.slice(0, 40));
    assert.ok(!/<(img|script|iframe|svg|style|a href)/i.test(html), text.slice(0, 40));
  }
});

test('forged placeholders are removed before rendering', () => {
  assert.equal(render('a\u00000\u0000b'), '<div class="md-p">a0b</div>');
  assert.equal(inline('a\u00017\u0002b'), 'ab', 'an unknown slot disappears instead of looping');
});

test('stable chunks render to the same markup as the whole text', () => {
  const texts = [
    'Intro line\n\n## Head\n\n1. one\n\n2. two\n\nafter\n\n```js\nlet a\n\nlet b\n```\n\n| a |\n|---|\n| 1 |\n\n> q\n\nend',
    '\n\nleading blanks\n\n- a\n\n  continued\n\n- b\n\ntext',
    'open fence\n\n```\nnever\n\nclosed',
    '- list\n\n  ```\n  code in item\n  ```\n\nout',
    '',
    'single',
  ];
  for (const text of texts) {
    const whole = render(text, { registry: [], embedded: true });
    const registry = [];
    const parts = stableChunks(text).map((c) => render(c, { registry, embedded: true }));
    assert.equal(joinRendered(parts), whole, JSON.stringify(text));
    assert.equal(stableChunks(text).join('\n'), text.replace(/\r\n?/g, '\n'));
  }
  assert.ok(stableChunks(texts[0]).length > 4, 'the text is actually cut');
});

test('a link whose address or title holds a code span or another link stays text', () => {
  const attributes = (html) => [...html.matchAll(/="([^"]*)"/g)].map((m) => m[1]);
  const cases = [
    '[label](x`code`y)',
    '[label](https://a.ru/`x`)',
    '[label](https://a.ru/ &quot;t`x`t&quot;)',
    '[label](&lt;https://b.ru&gt;)',
    '[label](https://a.ru/&lt;https://b.ru&gt;)',
    '[a](x[b](y))',
    '[label](`a` `b`) и [ещё](https://c.ru)',
  ];
  for (const text of cases) {
    const html = inline(text);
    for (const value of attributes(html)) {
      assert.ok(!/[<>\u0001\u0002]/.test(value), `${text} → ${html}`);
    }
    assert.ok(html.includes('label') || html.includes('a'), html);
  }
  assert.equal(inline('[label](x`code`y)'), '[label](x<code class="ic">code</code>y)');
  assert.equal(inline('[ещё](https://c.ru)'), '<a class="ln" data-url="https://c.ru">ещё</a>');
});
