// The host process ended: nothing the user presses reaches the agent any more, so the chat stops
// showing it as working and a notice that stays offers to relaunch the application.
import { toChat } from './chat-link.js';
import { logToHost } from './host-link.js';
import { relaunchFacility } from './native.js';
import { addNoticeButton, cancelNoticeTimer, showNotice } from './notice.js';
import { reasonText } from './text.js';

export const HOST_EXIT_TEXT =
  'Агент перестал отвечать — работа прервана. Перезапустите приложение: беседы сохранены.';

export function onHostExit() {
  toChat({ type: 'busy', on: false });
  showNotice(HOST_EXIT_TEXT, { error: true });
  cancelNoticeTimer();
  const relaunch = relaunchFacility();
  if (!relaunch) return;
  const button = addNoticeButton('relaunch', 'Перезапустить', () => {
    button.disabled = true;
    Promise.resolve()
      .then(() => relaunch())
      .catch((error) => {
        button.disabled = false;
        logToHost(`окно: перезапуск не удался: ${reasonText(error)}`);
      });
  });
}
