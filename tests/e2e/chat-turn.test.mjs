// A whole turn in the application: the composer sends, the host streams an answer, works in
// steps and ends with a final answer; and the composer while the agent works.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chat-helpers.mjs';

test('a complete turn: send, streamed answer, steps and groups, final answer', async () => {
  await withChat(async (app, c) => {
    await c.focus();
    await app.page.type('Сделай лендинг');
    await c.key('Enter', ['Shift']);
    await app.page.type('для кофейни');
    await c.key('Enter');
    const sent = await app.host.waitFor((m) => m.type === 'send');
    assert.deepEqual(sent, { type: 'send', text: 'Сделай лендинг\nдля кофейни', mode: 'agent', power: 'auto' });
    assert.equal(await c.field(), '');
    assert.equal(await app.chat.eval(`document.getElementById('send').disabled`), true);
    assert.equal(await app.chat.eval(`document.getElementById('statusText').textContent`), 'Отправляю задачу');

    const host = (m) => app.host.send({ sid: 's1', ...m });
    await app.host.send({ type: 'shell.view', sid: 's1' });
    await app.host.send({ type: 'tabs', items: [{ id: 's1', title: 'Лендинг' }], active: 's1' });
    await host({ type: 'user', text: 'Сделай лендинг\nдля кофейни' });
    await host({ type: 'busy', on: true });
    for (const piece of ['Сначала ', 'посмотрю **проект**', '.\n\n```js\nlet a', ' = 1\n```']) await host({ type: 'delta', text: piece });
    await c.settle();
    await app.chat.waitFor(`document.querySelector('#log .live .cb-code')?.textContent === 'let a = 1'`);
    assert.equal(await app.chat.eval(`document.querySelectorAll('#log .live').length`), 1);
    assert.match(await app.chat.eval(`document.querySelector('#log .live').textContent`), /^Сначала посмотрю проект\./);
    assert.equal(await app.chat.eval(`document.querySelector('#log .live b').textContent`), 'проект');

    await host({ type: 'step', tool: 'read_file', args: { path: 'src/a.js' } });
    await host({ type: 'stepDone', ok: true, text: 'a' });
    await host({ type: 'step', tool: 'read_file', args: { path: 'src/b.js' } });
    await host({ type: 'stepDone', ok: true, text: 'b' });
    await host({ type: 'step', tool: 'run_command', args: { command: 'npm test' } });
    await host({ type: 'stepOut', text: '\u001b[32mok 1\u001b[0m\nok 2\n' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelectorAll('#log .live').length`), 0, 'a step ends the stream');
    assert.equal(await app.chat.eval(`document.querySelector('.grp-sum').textContent`), 'Читаю 2 файла · выполняю 1 команду');
    assert.equal(await app.chat.eval(`document.querySelector('.step.running .step-live').textContent`), '› ok 2');
    await host({ type: 'stepDone', ok: true, text: 'ok 1\nok 2' });
    await host({ type: 'step', tool: 'edit_file', args: { path: './src/a.js' } });
    await host({ type: 'stepDone', ok: true, stats: { added: 3, removed: 1 }, diff: '+x\n-y' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.grp-sum').textContent`), 'Прочитал 2 файла · изменил 1 файл · выполнил 1 команду');
    assert.equal(await app.chat.eval(`document.querySelector('.grp-tot').textContent`), '+3 −1');
    assert.equal(await app.chat.eval(`document.querySelector('#log > :last-child').className`), 'waiting', 'the agent still works');
    assert.match(await app.chat.eval(`document.querySelector('.step.cmd .step-time').textContent`), /^показать вывод · \d+\.\d с$/);

    await host({ type: 'delta', text: 'Готово' });
    await host({ type: 'final', text: 'Готово: **лендинг** собран.', ts: new Date().toISOString() });
    await host({ type: 'busy', on: false });
    await c.settle();
    const feed = await c.feed();
    assert.deepEqual(feed.map((line) => line.split(':')[0]), ['msg k-user', 'grp', 'msg k-final', 'actions', 'files-card']);
    assert.equal(await app.chat.eval(`document.querySelector('.k-final').textContent`), 'Готово: лендинг собран.');
    assert.equal(await app.chat.eval(`document.querySelector('.files-card .fc-row').dataset.path`), 'src/a.js');
    assert.equal(await app.chat.eval(`document.querySelector('.files-card .fc-head span').textContent`), '1 файл изменён');
    assert.equal(await app.chat.eval(`document.getElementById('status').hidden`), true);

    // The answer's actions reach the host with the answer, its task and its files.
    await app.chat.eval(`(document.querySelector('.actions .up').click(), 1)`);
    const rate = await app.host.waitFor((m) => m.type === 'rate');
    assert.deepEqual({ ...rate, ts: undefined }, { type: 'rate', rating: 'up', comment: '', text: 'Готово: **лендинг** собран.',
      task: 'Сделай лендинг\nдля кофейни', files: [{ path: 'src/a.js', added: 3, removed: 1 }], ts: undefined });
    await app.chat.eval(`(document.querySelector('.files-card .fc-row').click(), 1)`);
    // The answer's time goes along, so the host finds the version that this task saved.
    const diff = await app.host.waitFor((m) => m.type === 'openDiff');
    assert.deepEqual({ ...diff, ts: undefined }, { type: 'openDiff', path: 'src/a.js', ts: undefined, task: 'Сделай лендинг\nдля кофейни' });
    assert.equal(diff.ts, rate.ts);
  });
});

// Reads a long answer block by block as a user wheeling up to its start and reading down would
// (the feed stops following its end), each block brought into view first: blocks far from the
// view keep only their markup until then.
const readBlocks = (selector) => `(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  document.getElementById('log').dispatchEvent(new WheelEvent('wheel', { deltaY: -100 }));
  let text = '';
  for (const part of document.querySelector(${JSON.stringify(selector)}).children) {
    part.scrollIntoView();
    await frame();
    if (!part.firstChild) return 'still away: ' + text.length;
    text += part.textContent;
  }
  return text;
})()`;
const awayBlocks = (selector) => `[...document.querySelectorAll(${JSON.stringify(`${selector} .md-seal`)})]
  .filter((s) => !s.firstChild).map((s) => s.style.height || 'not drawn yet')`;

test('a long stream shows the same answer as its final text', async () => {
  await withChat(async (app, c) => {
    const pieces = ['Абзац про **проект**, ', 'с `кодом` и https://example.com/a.\n\n', '1. пункт\n2. пункт\n\n',
      '```js\nconst a = 1;\n\nconst b = 2;\n```\n\n', '| a | b |\n|---|---|\n| 1 | 2 |\n\n', '> цитата\n\n', '## Раздел\n', 'строка\n\n'];
    let text = '';
    for (let i = 0; i < 3000; i += 1) text += pieces[i % pieces.length];
    await app.host.send({ type: 'busy', on: true });
    for (let i = 0; i < text.length; i += 31) app.host.send({ type: 'delta', text: text.slice(i, i + 31) });
    await c.settle();
    // Caught up when two looks 50 ms apart see the same text.
    await app.chat.waitFor(`(() => {
      const t = document.querySelector('#log .live').textContent;
      const same = t === window.lastLive;
      window.lastLive = t;
      return same;
    })()`, 60000);
    // Blocks far above the view have given up their nodes, keeping their height.
    const away = await app.chat.eval(awayBlocks('#log .live'));
    assert.ok(away.length > 20, String(away.length));
    assert.ok(away.every((height) => parseFloat(height) > 0), away.join(' '));
    const live = await app.chat.eval(readBlocks('#log .live .md'));

    // The final answer is drawn the same way: its end at once, the rest as the view nears.
    await app.host.send({ type: 'final', text });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelectorAll('#log .live').length`), 0);
    const unseen = await app.chat.eval(awayBlocks('#log .k-final'));
    assert.ok(unseen.length > 20, String(unseen.length));
    const final = await app.chat.eval(readBlocks('#log .k-final .md'));
    assert.ok(final.length > 40000, String(final.length));
    assert.equal(live, final);
    // Hundreds of code blocks came and went: the first one, drawn again, still copies its code.
    await app.chat.eval(`(document.querySelector('#log .k-final .md-seal').scrollIntoView(), 1)`);
    await app.chat.waitFor(`!!document.querySelector('#log .k-final .cb-copy')`);
    await app.chat.eval(`(document.querySelector('#log .k-final .cb-copy').click(), 1)`);
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'copy'), { type: 'copy', text: 'const a = 1;\n\nconst b = 2;' });
  });
});

test('a final answer replaces the live one; a turn error closes running steps', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'busy', on: true });
    await app.host.send({ type: 'delta', text: 'Пишу' });
    await app.host.send({ type: 'final', text: 'Полный ответ' });
    await app.host.send({ type: 'step', tool: 'read_file', args: { path: 'x' } });
    await app.host.send({ type: 'error', text: 'Ошибка окна' });
    await c.settle();
    assert.equal(await app.chat.eval(`document.querySelector('.step').className`), 'step running', 'an error of the window ends nothing');
    await app.host.send({ type: 'error', text: 'Сбой хода', sid: '' });
    await app.host.send({ type: 'shell.view', sid: 'x' });
    await app.host.send({ type: 'error', text: 'Сбой хода', sid: 'x' });
    await c.settle();
    const feed = await c.feed();
    assert.deepEqual(feed.filter((l) => l.startsWith('msg')), ['msg k-final: Полный ответ', 'msg k-error: Ошибка окна',
      'msg k-error: Сбой хода', 'msg k-error: Сбой хода']);
    assert.equal(await app.chat.eval(`document.querySelector('.step').className`), 'step failed');
    assert.equal(await app.chat.eval(`document.querySelector('.step .step-out').textContent`), 'не завершено');
    assert.equal(await app.chat.eval(`document.querySelector('.step-label').textContent`), 'Не удалось прочитать x');
  });
});

test('a model failure offers "Повторить", which sends the same task again, once', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'shell.view', sid: 'm1' });
    await app.host.send({ type: 'user', sid: 'm1', text: 'Сделай лендинг' });
    await app.host.send({ type: 'error', sid: 'm1', text: 'Сервер модели не отвечает', retry: true });
    await app.host.send({ type: 'error', sid: 'm1', text: 'Папка не создана' });
    await c.settle();
    const feed = (await c.feed()).filter((l) => l.startsWith('msg k-error'));
    assert.deepEqual(feed, ['msg k-error: Сервер модели не отвечаетПовторить', 'msg k-error: Папка не создана']);
    await app.chat.eval(`(document.querySelector('.retry').click(), document.querySelector('.retry').click(), 1)`);
    const again = await app.host.waitFor((m) => m.type === 'send');
    assert.deepEqual(again, { type: 'send', text: 'Сделай лендинг', mode: 'agent', power: 'auto', how: 'queue' });
    assert.equal(app.host.received.filter((m) => m.type === 'send').length, 1);
    assert.equal(await app.chat.eval(`document.querySelector('.retry').disabled`), true);

    // A stored failure keeps its button when its conversation is opened.
    await app.host.send({ type: 'restore', sid: 'm2', title: 'Блог', entries: [
      { kind: 'user', text: 'Сделай блог' }, { kind: 'error', text: 'Сбой', meta: { retry: true } }], busy: false });
    await c.settle();
    assert.deepEqual((await c.feed()).filter((l) => l.startsWith('msg')), ['msg k-user: Сделай блог', 'msg k-error: СбойПовторить']);
  });
});

test('composer while the agent works: steer, queue, recall, stop and Escape-Escape', async () => {
  await withChat(async (app, c) => {
    await app.host.send({ type: 'busy', on: true });
    await c.settle();
    assert.equal(await app.chat.eval(`document.getElementById('inp').dataset.hint`), 'Работаю · Enter — дополнить, Alt+Enter — в очередь');
    await c.focus();
    await app.page.type('уточнение');
    await c.key('Enter');
    await app.page.type('потом');
    await c.key('Enter', ['Alt']);
    await app.page.type('Ответы на вопросы плана: да');
    await c.key('Enter', ['Alt']);
    const sends = () => c.sent('send').map((m) => [m.text, m.how]);
    await app.host.waitFor((m) => m.type === 'send' && m.text.startsWith('Ответы'));
    assert.deepEqual(sends(), [['уточнение', 'steer'], ['потом', 'queue'], ['Ответы на вопросы плана: да', 'steer']]);

    await app.host.send({ type: 'settings', newMessages: 'queue' });
    await app.host.send({ type: 'queue', items: [{ id: 'q1', text: 'первое' }, { id: 'q2', text: 'второе' }] });
    await c.settle();
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('#queue .q-text')].map((e) => e.textContent)`), ['первое', 'второе']);
    await c.key('ArrowUp');
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'queueDrop'), { type: 'queueDrop', id: 'q2' });
    assert.equal(await c.field(), 'второе');
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('#queue .q-text')].map((e) => e.textContent)`), ['первое']);
    await c.key('Enter', ['Alt']);
    await app.host.waitFor((m) => m.type === 'send' && m.text === 'второе');
    assert.equal(c.sent('send').at(-1).how, 'steer', 'with the queue setting Option+Enter amends');

    await c.key('Escape');
    await app.host.waitFor((m) => m.type === 'stop');
    assert.equal(await app.chat.eval(`document.getElementById('status').hidden`), true);
    await app.host.send({ type: 'busy', on: false });
    await c.settle();
    assert.equal(await app.chat.eval(`document.getElementById('inp').dataset.hint`), 'Прервано. Что сделать вместо этого?');
    await c.key('Escape');
    await c.key('Escape');
    await app.chat.waitFor(`document.getElementById('inp').textContent === 'второе'`);
    assert.equal(c.sent('stop').length, 1, 'Escape after the turn stops nothing');
  });
});

test('slash commands and the delivery fields of a message', async () => {
  await withChat(async (app, c) => {
    await c.focus();
    await app.page.type('/вопр');
    await app.chat.waitFor(`!document.getElementById('slash').hidden`);
    assert.deepEqual(await app.chat.eval(`[...document.querySelectorAll('#slash b')].map((b) => b.textContent)`), ['/вопрос']);
    await c.key('Enter');
    assert.deepEqual(await app.host.waitFor((m) => m.type === 'mode.set'), { type: 'mode.set', permissionMode: 'plan' });
    assert.equal(await c.field(), '');
    await app.page.type('Что в проекте?');
    await c.key('Enter');
    const sent = await app.host.waitFor((m) => m.type === 'send');
    assert.equal(sent.mode, 'ask');
    await app.page.type('/сайт');
    await c.key('Enter');
    await c.settle();
    assert.equal(await app.chat.eval(`document.getElementById('kindChip').hidden`), false);
    await app.page.type('Лендинг');
    await c.key('Enter');
    const withKind = await app.host.waitFor((m) => m.type === 'send' && m.text === 'Лендинг');
    assert.equal(withKind.kind, 'site');
    assert.deepEqual(withKind.kindOpts, {});
  });
});
