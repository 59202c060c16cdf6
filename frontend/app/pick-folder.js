// Opening an existing folder as a project: the host learns only the chosen path.
import { toHost } from './host-link.js';
import { openDialog } from './native.js';

export async function pickFolder() {
  let chosen;
  try {
    chosen = await openDialog({ directory: true, multiple: false, title: 'Папка проекта' });
  } catch (error) {
    console.error('выбор папки:', error);
    return;
  }
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  if (typeof path === 'string' && path !== '') toHost({ type: 'shell.openProject', path });
}
