// The top-bar publish button: follows `shell.publishInfo` (hidden, busy with its percentage,
// failed, live) and opens the publishing dialog.
import { runAction } from './actions.js';
import { buttonLook } from './publish-rules.js';
import { handleShell } from './shell-messages.js';

const button = document.getElementById('publishBtn');
const label = button.querySelector('.pub-btn-label');
const dot = button.querySelector('.pub-dot');

function draw(info) {
  const look = buttonLook(info);
  button.hidden = look.hidden;
  label.textContent = look.label;
  button.title = look.title;
  button.classList.toggle('primary', !look.look);
  button.classList.toggle('calm', !!look.look);
  for (const name of ['live', 'busy', 'failed']) button.classList.toggle(name, look.look === name);
  dot.hidden = !look.look;
}

handleShell('shell.publishInfo', draw);
button.addEventListener('click', () => runAction('publish'));
draw({});
