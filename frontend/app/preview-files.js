// The composer's paper clip: the host asks the window for files to attach, and the window
// answers with what the user picked in the platform's own file picker.
import { logToHost, toHost } from './host-link.js';
import { openDialog } from './native.js';
import { currentProject } from './project.js';
import { handleShell } from './shell-messages.js';
import { reasonText } from './text.js';

async function pickFiles() {
  const options = { directory: false, multiple: true, title: 'Файлы для контекста' };
  if (currentProject()) options.defaultPath = currentProject();
  let chosen;
  try {
    chosen = await openDialog(options);
  } catch (error) {
    logToHost(`окно: выбор файлов: ${reasonText(error)}`);
    return;
  }
  const paths = (Array.isArray(chosen) ? chosen : [chosen]).filter((p) => typeof p === 'string' && p !== '');
  if (paths.length) toHost({ type: 'shell.attachPaths', paths });
}

handleShell('shell.pickFiles', pickFiles);
