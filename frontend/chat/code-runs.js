// Clicks in the feed: links open through the host, code blocks copy and run. A shell block runs
// in the project folder through the host; its output streams back under the block.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { feed } from './feed.js';
import { snippetCommand } from './shell-code.js';
import { stripAnsi } from './steps.js';
import { snippetStatus } from './snippet-rules.js';
import { scrollBottom } from './scroll.js';

const runs = new Map();
let sequence = 0;

function copyCode(button) {
  send('copy', { text: S.blocks.at(Number(button.dataset.cb)) ?? '' });
  const label = button.querySelector('.cb-copy-t');
  button.classList.add('done');
  label.textContent = 'Скопировано';
  setTimeout(() => {
    button.classList.remove('done');
    label.textContent = 'Копировать';
  }, 1200);
}

function runCode(button) {
  const source = S.blocks.at(Number(button.dataset.cb));
  const command = typeof source === 'string' ? snippetCommand(source) : '';
  if (!command.trim() || button.disabled) return;
  // Runs whose block has left the feed (another conversation shown) are not waited for.
  for (const [id, run] of runs) if (!run.box.isConnected) runs.delete(id);
  const block = button.closest('.cb');
  let box = block.nextElementSibling?.classList.contains('sn') ? block.nextElementSibling : null;
  const out = h('pre', { class: 'sn-out', hidden: true });
  const dot = h('span', { class: 'sn-dot' });
  const text = h('span', { class: 'sn-text' }, 'Выполняется в папке проекта…');
  const id = `r${Date.now().toString(36)}${(sequence += 1)}`;
  const stop = h('button', { type: 'button', class: 'sn-stop', onclick: () => send('snippetStop', { id }) }, 'Остановить');
  const fresh = h('div', { class: 'sn running' }, out, h('div', { class: 'sn-status' }, dot, text, stop));
  if (box) box.replaceWith(fresh);
  else block.after(fresh);
  box = fresh;
  runs.set(id, { box, out, dot, text, stop, button });
  button.disabled = true;
  send('runSnippet', { id, command });
  scrollBottom();
}

export function onSnippetOut(msg) {
  const run = runs.get(msg.id);
  if (!run) return;
  run.out.append(stripAnsi(msg.text));
  run.out.hidden = false;
  run.out.scrollTop = run.out.scrollHeight;
}

export function onSnippetDone(msg) {
  const run = runs.get(msg.id);
  if (!run) return;
  runs.delete(msg.id);
  run.button.disabled = false;
  run.button.lastChild.textContent = 'Ещё раз';
  const { ok, text } = snippetStatus(msg, run.out.textContent !== '');
  run.box.classList.remove('running');
  run.box.classList.add(ok ? 'ok' : 'failed');
  run.text.textContent = text;
  run.stop.remove();
}

export function installFeedClicks() {
  feed().addEventListener('click', (e) => {
    const t = e.target.closest?.('.ln[data-url], .cb-copy, .cb-run');
    if (!t) return;
    e.preventDefault();
    if (t.classList.contains('cb-copy')) copyCode(t);
    else if (t.classList.contains('cb-run')) runCode(t);
    else send('openUrl', { url: t.getAttribute('data-url') });
  });
}
