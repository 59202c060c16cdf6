// Application-menu items whose whole effect is one message to the host or the folder picker.
// Dialog items (about, documentation, what's new…) are defined by the modules that own them.
import { defineAction } from './actions.js';
import { toHost } from './host-link.js';
import { focusComposer } from './chat-link.js';
import { pickFolder } from './pick-folder.js';
import { SITE_URL } from './settings.js';

const send = (type, fields = {}) => () => toHost({ type, ...fields });

defineAction('new_chat', () => {
  toHost({ type: 'newTab' });
  focusComposer();
});
defineAction('new_project', send('shell.newProject'));
defineAction('open_folder', pickFolder);
defineAction('settings', send('account'));
defineAction('connectors', send('connectors'));
defineAction('site', send('shell.external', { url: SITE_URL }));
defineAction('data_folder', send('shell.openDataFolder'));
