// What the window modules need to know of the host's lists: the current project's folder and
// the installed applications for the open-in items. The side bar draws these lists itself.
import { handleShell } from './shell-messages.js';

let current = '';
let apps = [];

export const currentProject = () => current;
export const installedApps = () => apps;

const isApp = (a) => a && typeof a === 'object' && typeof a.id === 'string' && typeof a.name === 'string';

handleShell('shell.projects', (m) => {
  current = typeof m.current === 'string' ? m.current : '';
});

handleShell('shell.apps', (m) => {
  apps = Array.isArray(m.items) ? m.items.filter(isApp) : [];
});
