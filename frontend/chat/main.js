// Start-up of the chat view, after the early block (boot.js) has run.
import { S, on } from './state.js';
import { installNarrowGuard } from './narrow.js';
import { installComposer, onRestoreInput } from './composer.js';
import { installScroll } from './scroll.js';
import { initModes, onSettings, onMode, onContext } from './controls.js';
import { showStart } from './start_screen.js';
import { installDispatcher } from './dispatch.js';
import { installFeedClicks, onSnippetOut, onSnippetDone } from './code_runs.js';
import { installStatusLine } from './status_line.js';
import { installKeys } from './keys.js';
import { installDropdowns } from './dropdowns.js';
import { installAttachments, onAttached, clearAttachments } from './attachments.js';
import { installTabs, onTabs, setTitle } from './tabs.js';
import { installSessions, onSessions } from './sessions_list.js';
import { onReset, onRestore, onBusy } from './conversation_view.js';
import { onDelta } from './stream.js';
import { onReasoning } from './thinking.js';
import { onStep, onStepOut, onStepDone } from './step_messages.js';
import { onRoute, imageCard } from './feed_cards.js';
import { onQueue } from './queue.js';
import { onPending } from './pending.js';
import { onWorkspace } from './workspace_chip.js';
import { setOfferedKinds } from './slash_menu.js';
import { onNotify } from './notify.js';
import { redrawHint } from './hint.js';
import { send } from './host_link.js';
import { $, icon, drawing } from './dom.js';
import { RING } from './icons.js';
import { installCards } from './cards.js';
import { installPlans } from './plan-messages.js';
import { installVoice, onVoiceDone } from './voice.js';
import { applyPlatformLabels } from '../app/shortcut-labels.js';
import { installRelativeTimes } from './relative_times.js';

$('ring').append(drawing(RING));
for (const id of ['mic', 'clip', 'send']) $(id).append(icon(id));
applyPlatformLabels();
installNarrowGuard();
document.body.classList.add('full');
document.body.classList.toggle('embedded', S.embedded);
installComposer();
installScroll();
initModes();
showStart();

// `project` concerns the window (its publish state); the chat takes it so it never reaches the feed.
const table = {
  project: () => {}, reset: onReset, restore: onRestore, busy: onBusy, tabs: onTabs, sessions: onSessions,
  title: (m) => setTitle(m.text), notify: onNotify, delta: onDelta, reasoning: onReasoning,
  step: onStep, stepOut: onStepOut, stepDone: onStepDone, route: onRoute, image: imageCard,
  snippetOut: onSnippetOut, snippetDone: onSnippetDone, queue: onQueue, pending: onPending, attached: onAttached,
  clearAttachments, restoreInput: onRestoreInput, workspace: onWorkspace, settings: onSettings,
  mode: onMode, context: onContext, kinds: (m) => setOfferedKinds(m.items), voiceDone: onVoiceDone,
};
for (const [type, fn] of Object.entries(table)) on(type, fn);
installCards();
installPlans();
installVoice();
installDispatcher();
installFeedClicks();
installStatusLine();
installRelativeTimes();
installKeys();
installDropdowns();
installAttachments();
installTabs();
installSessions();

redrawHint();
send('ready');
send('usage');
