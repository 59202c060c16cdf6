import test from 'node:test';
import assert from 'node:assert/strict';
import { createAct } from '../app/act.js';

test('act runs a repeated action only after 250 ms', () => {
  const cases = [
    // [name, calls as [time, action], expected runs]
    ['menu and key within the window run once', [[1000, 'toggle_side'], [1249, 'toggle_side']], ['toggle_side']],
    ['exactly 250 ms apart runs twice', [[1000, 'toggle_side'], [1250, 'toggle_side']], ['toggle_side', 'toggle_side']],
    ['two different actions never block each other', [[1000, 'toggle_side'], [1001, 'toggle_pane']],
      ['toggle_side', 'toggle_pane']],
    ['a swallowed call does not move the timer', [[0, 'new_chat'], [200, 'new_chat'], [260, 'new_chat']],
      ['new_chat', 'new_chat']],
    ['the first call at time zero runs', [[0, 'view_code']], ['view_code']],
  ];
  for (const [name, calls, expected] of cases) {
    let now = 0;
    const act = createAct(() => now);
    const ran = [];
    for (const [t, action] of calls) {
      now = t;
      act(action, () => ran.push(action));
    }
    assert.deepEqual(ran, expected, name);
  }
});
