// The agent's task list in the panel above the composer: a folded list under a heading that
// counts what is done and names the task under way.
import { S } from './state.js';
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { setStage } from './status-line.js';
import { normalTasks, taskSummary } from './card-rules.js';

const LOOK = {
  completed: { cls: 'done', said: 'готово' },
  in_progress: { cls: 'now', said: 'в работе' },
  pending: { cls: 'next', said: 'впереди' },
};

function taskLine(task) {
  const look = LOOK[task.status];
  return h('div', { class: `todo ${look.cls}` }, h('span', { class: 'todo-mark', role: 'img', 'aria-label': look.said }),
    h('span', { class: 'todo-text' }, task.content));
}

export function onTodos(msg) {
  const panel = $('todos');
  const tasks = normalTasks(msg.items);
  if (!tasks.length) {
    clearTodos();
    return;
  }
  const { summary, now } = taskSummary(tasks);
  const open = panel.classList.contains('open');
  const head = h('button', { type: 'button', class: 'todos-head' }, h('b', {}, 'Задачи'), h('span', { class: 'todos-sum' }, summary));
  head.addEventListener('click', () => panel.classList.toggle('open'));
  panel.replaceChildren(head, h('div', { class: 'todos-list' }, tasks.map(taskLine)));
  panel.classList.toggle('open', open);
  panel.hidden = false;
  if (S.busy && now) setStage(now);
}

export function clearTodos() {
  const panel = $('todos');
  panel.hidden = true;
  panel.classList.remove('open');
  panel.replaceChildren();
}
