// Long answers in the application: a numbered list shows its whole numbers, a long code block's
// numbers stay level with its lines, and the time under an answer moves on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chat-helpers.mjs';

test('long lists, long code blocks and times that keep moving', async () => {
  await withChat(async (app, c) => {
    const list = Array.from({ length: 120 }, (_, i) => `${i + 1}. пункт`).join('\n');
    const code = Array.from({ length: 400 }, (_, i) => `const line${i + 1} = ${i + 1};`).join('\n');
    await app.host.send({ type: 'final', text: `${list}\n\n\`\`\`js\n${code}\n\`\`\`` });
    await c.settle();

    // The widest marker ("120.") fits in the list's left padding.
    const fit = await app.chat.eval(`(() => {
      const ol = document.querySelector('ol.md-list');
      const probe = document.createElement('span');
      probe.textContent = '120.';
      ol.lastElementChild.appendChild(probe);
      const width = probe.getBoundingClientRect().width;
      probe.remove();
      return { width, padding: parseFloat(getComputedStyle(ol).paddingLeft), items: ol.children.length };
    })()`);
    assert.equal(fit.items, 120);
    assert.ok(fit.padding >= fit.width, JSON.stringify(fit));

    // The last number and the last line of code sit at the same height.
    const rows = await app.chat.eval(`(() => {
      const bottomOf = (node, from) => {
        const range = document.createRange();
        range.setStart(node, from);
        range.setEnd(node, node.textContent.length);
        const rects = range.getClientRects();
        return rects[rects.length - 1].bottom;
      };
      const gut = document.querySelector('.cb-gut').firstChild;
      const text = document.querySelector('.cb-code code');
      const walker = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
      let last = null;
      for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.textContent.trim()) last = n;
      return { gut: bottomOf(gut, gut.textContent.lastIndexOf('\\n') + 1), code: bottomOf(last, 0) };
    })()`);
    assert.ok(Math.abs(rows.gut - rows.code) < 2, JSON.stringify(rows));

    // Three minutes later the time under the answer says so without anything new arriving.
    assert.equal(await app.chat.eval(`document.querySelector('.actions .when').textContent`), 'только что');
    await app.chat.eval(`(() => { const real = Date.now.bind(Date); Date.now = () => real() + 3 * 60000; return 1; })()`);
    await app.chat.waitFor(`document.querySelector('.actions .when').textContent === '3 мин назад'`, 40000);
  });
});
