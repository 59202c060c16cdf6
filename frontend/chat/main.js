// Start-up of the chat view, after the early block (boot.js) has run.
import { S, on } from './state.js';
import { installNarrowGuard } from './narrow.js';
import { installComposer, onRestoreInput } from './composer.js';
import { installScroll } from './scroll.js';
import { initModes, onSettings, onMode, onModels, onTariff } from './controls.js';
import { showStart, installStartScreen, onIdentity, onKinds, onWebInbox } from './start-screen.js';
import { installContextRing, onContext, onContextParts } from './context-ring.js';
import { installUsageBar, onUsage, onUpdateBanner, drawUsage } from './usage-bar.js';
import { onConnectors } from './connectors-sheet.js';
import { installDispatcher } from './dispatch.js';
import { installFeedClicks, onSnippetOut, onSnippetDone } from './code-runs.js';
import { installStatusLine } from './status-line.js';
import { installKeys } from './keys.js';
import { installDropdowns } from './dropdowns.js';
import { installAttachments, onAttached, clearAttachments } from './attachments.js';
import { installTabs, onTabs, setTitle } from './tabs.js';
import { installSessions, onSessions } from './sessions-list.js';
import { onReset, onRestore, onBusy } from './conversation-view.js';
import { onDelta, warmRenderer } from './stream.js';
import { onReasoning } from './thinking.js';
import { onStep, onStepOut, onStepDone } from './step-messages.js';
import { onRoute, imageCard } from './feed-cards.js';
import { onQueue } from './queue.js';
import { onPending } from './pending.js';
import { onWorkspace } from './workspace-chip.js';
import { setOfferedKinds } from './slash-menu.js';
import { onNotify } from './notify.js';
import { redrawHint } from './hint.js';
import { send } from './host-link.js';
import { $, icon, drawing } from './dom.js';
import { RING } from './icons.js';
import { installCards } from './cards.js';
import { installPlans } from './plan-messages.js';
import { installVoice, onVoiceDone } from './voice.js';
import { applyPlatformLabels } from '../app/shortcut-labels.js';
import { installRelativeTimes } from './relative-times.js';
import { installOlder } from './older-entries.js';

$('ring').append(drawing(RING));
for (const id of ['mic', 'clip', 'send']) $(id).append(icon(id));
applyPlatformLabels();
installNarrowGuard();
document.body.classList.add('full');
document.body.classList.toggle('embedded', S.embedded);
installComposer();
installScroll();
installOlder();
installContextRing();
installUsageBar();
initModes();
showStart();
installStartScreen();

// `project` concerns the window (its publish state); the chat takes it so it never reaches the feed.
const table = {
  project: () => {}, reset: onReset, restore: onRestore, busy: onBusy, tabs: onTabs, sessions: onSessions,
  title: (m) => setTitle(m.text), notify: onNotify, delta: onDelta, reasoning: onReasoning,
  step: onStep, stepOut: onStepOut, stepDone: onStepDone, route: onRoute, image: imageCard,
  snippetOut: onSnippetOut, snippetDone: onSnippetDone, queue: onQueue, pending: onPending, attached: onAttached,
  clearAttachments, restoreInput: onRestoreInput, workspace: onWorkspace, settings: onSettings,
  mode: onMode, context: onContext, contextParts: onContextParts, kinds: onKinds, identity: onIdentity,
  webInbox: onWebInbox, models: onModels, tariff: onTariff, usage: onUsage, updateBanner: onUpdateBanner,
  connectors: onConnectors, voiceDone: onVoiceDone,
};
for (const [type, fn] of Object.entries(table)) on(type, fn);
// The usage bar follows the setting `usageSummary`.
on('settings', drawUsage);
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
warmRenderer();
