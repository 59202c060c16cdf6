// A task in the plan mode with the real host and a scripted model server: the agreement card
// waits, agreeing runs the plan subtask by subtask, and the plan comes back after a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.mjs';
import { buildDir, frontendDir, modelServer } from './model-server.mjs';

const PLAN = {
  summary: 'Визитка',
  subtasks: [{ id: 's1', title: 'Тексты', goal: 'тексты готовы', check: 'прочитать' }, { id: 's2', title: 'Проверка', goal: 'всё на месте', check: 'список' }],
  questions: [{ id: 'who', question: 'Для кого сайт?', defaultAssumption: 'для всех' }],
};

test('the plan mode: agree the plan, watch its subtasks, and find it again after a reload', async () => {
  const server = await modelServer({
    replies: [{ calls: [{ name: 'propose_plan', arguments: PLAN }] }, { content: 'Тексты написаны' }, { content: 'Всё проверено' }],
  });
  const app = await startApp({ host: 'real', buildDir, frontendDir, env: { ZEZODO_MODEL_URL: server.url } });
  try {
    await app.chat.waitFor(`document.getElementById('ddMode').textContent.includes('Спрашивать')`, 20000);
    await app.chat.eval(`(document.getElementById('inp').focus(), 1)`);
    const settings = join(app.home, '.local', 'share', 'ri.zorevo.desktop', 'settings.json');
    const mode = () => { try { return JSON.parse(readFileSync(settings, 'utf8')).permissionMode; } catch { return ''; } };
    // The host's own start-up state may still arrive after the first press and put the mode back,
    // so press until the plan mode is saved rather than a fixed number of times.
    for (let i = 0; i < 6 && mode() !== 'plan'; i += 1) {
      const was = mode();
      await app.page.key({ key: 'Tab', code: 'Tab', modifiers: ['Shift'] });
      for (let j = 0; j < 100 && mode() === was; j += 1) await new Promise((r) => setTimeout(r, 50));
    }
    assert.equal(mode(), 'plan');

    await app.page.type('Сделай визитку');
    await app.page.key({ key: 'Enter', code: 'Enter' });
    await app.chat.waitFor(`document.querySelector('.agree-card .plan-acts .lime')`, 30000);
    assert.equal(await app.chat.eval(`document.querySelector('.agree-card .ag-title').textContent`), 'План работ · 2 шага');
    await app.chat.eval(`(document.querySelector('.agree-card textarea').value = 'для соседей', 1)`);
    await app.chat.eval(`(document.querySelector('.agree-card .plan-acts .lime').click(), 1)`);

    const final = await app.chat.waitFor(`document.querySelector('#log .k-final')?.textContent`, 30000);
    assert.equal(final, 'Всё проверено');
    await app.chat.waitFor(`document.getElementById('status').hidden`);
    const rows = `[...document.querySelectorAll('.prow')].map((r) => r.querySelector('.pr-icon').textContent + r.querySelector('.pr-title').textContent)`;
    assert.deepEqual(await app.chat.eval(rows), ['✓Тексты', '✓Проверка']);
    assert.equal(await app.chat.eval(`[...document.querySelectorAll('.plan-stages span')][3].textContent`), '✓ Согласование');
    const told = JSON.stringify(await server.requests());
    assert.ok(told.includes('Для кого сайт? — для соседей'), 'the answer reached the model');

    await app.chat.eval(`(window.beforeReload = true, location.reload(), 1)`).catch(() => {});
    await app.chat.waitFor(`!window.beforeReload && document.querySelector('#log .k-final')?.textContent === 'Всё проверено'`, 20000);
    assert.deepEqual(await app.chat.eval(rows), ['✓Тексты', '✓Проверка']);
  } finally {
    await app.close();
    server.close();
  }
});
