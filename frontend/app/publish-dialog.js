// The publishing dialog (`pubVeil`): the live site, the address choice, the database, the
// progress of a publication, the SSH form, and "Исправить агентом" for a failure. A failure or
// a warning stays on view through the host's later state until the dialog is opened anew.
import { defineAction } from './actions.js';
import { copyText } from './clipboard.js';
import { logToHost, toHost } from './host-link.js';
import { confirmText } from './page-dialogs.js';
import {
  barWidth, canFix, checkDomain, checkSiteName, dbText, domainStatus, doneStep, failedStep, hostKeyQuestion,
  liveLabel, progressStep, sshFields, sshTarget, subtitle,
} from './publish-rules.js';
import { handleShell } from './shell-messages.js';
import { reasonText } from './text.js';
import { closeVeil, openVeil } from './veil.js';

const $ = (id) => document.getElementById(id);
const BUSY_BUTTONS = ['pubGo', 'pubRepublish', 'pubRemove', 'sshGo', 'pubDbBtn', 'pubCheckDomain'];

let state = null;
let fixText = '';
let keepProgress = false;
let busy = false;
let copiedTimer = 0;

const mode = () => (document.querySelector('input[name="pubMode"]:checked') || {}).value || 'sub';
const liveUrl = () => (state && state.published && state.published.url) || '';

function setBusy(on) {
  busy = on;
  for (const id of BUSY_BUTTONS) $(id).disabled = on || (id === 'pubGo' && !canStart());
}

const canStart = () => !!(state && state.project && state.signedIn);

function showMode() {
  $('pubSubBox').hidden = mode() !== 'sub';
  $('pubOwnBox').hidden = mode() !== 'own';
}

function progressLook(title, tone) {
  $('pubProg').hidden = false;
  $('pubProgTitle').textContent = title;
  $('pubProgTitle').classList.toggle('bad', tone === 'bad');
  $('pubProgTitle').classList.toggle('good', tone === 'good');
}

function onEvent(ev, replay) {
  if (!ev || typeof ev !== 'object') return;
  switch (ev.type) {
    case 'progress':
      keepProgress = false;
      setBusy(true);
      progressLook('Публикую…', '');
      $('pubBar').style.width = `${barWidth(ev.percent)}%`;
      $('pubStep').textContent = progressStep(ev);
      $('pubFix').hidden = true;
      break;
    case 'done':
      setBusy(false);
      progressLook('Готово', 'good');
      $('pubBar').style.width = '100%';
      $('pubStep').textContent = doneStep(ev);
      fixText = ev.warning || '';
      $('pubFix').hidden = !ev.fixable;
      if (ev.warning) keepProgress = true;
      if (!replay) toHost({ type: 'publish.open' });
      break;
    case 'failed':
      setBusy(false);
      progressLook('Не опубликовано', 'bad');
      $('pubStep').textContent = failedStep(ev);
      fixText = String(ev.text || '');
      keepProgress = true;
      $('pubFix').hidden = !canFix(fixText);
      break;
    case 'domainChecked': {
      $('pubCheckDomain').disabled = busy;
      const status = domainStatus(ev);
      $('pubDomStatus').textContent = status.text;
      $('pubDomStatus').className = `pub-status ${status.tone}`;
      break;
    }
    case 'removed':
      setBusy(false);
      toHost({ type: 'publish.open' });
      break;
    case 'db':
      $('pubDbBtn').disabled = busy;
      $('pubDbText').textContent = String(ev.text || '');
      if (ev.ok) $('pubDbBtn').hidden = true;
      break;
    case 'hostKey':
      confirmText(hostKeyQuestion(ev)).then((accept) => toHost({ type: 'publish.hostKey', accept }));
      break;
    default:
      logToHost(`публикация: неизвестное событие ${String(ev.type)}`);
  }
}

function onState(m) {
  state = m;
  $('pubErr').textContent = m.error || '';
  $('pubErr').hidden = !m.error;
  $('pubSub').textContent = subtitle(m);
  const live = m.published && m.published.url ? m.published : null;
  $('pubLive').hidden = !live;
  if (live) {
    $('pubLiveUrl').textContent = live.url;
    $('pubLiveLabel').textContent = liveLabel(live);
    if (live.domain) {
      document.querySelector('input[name="pubMode"][value="own"]').checked = true;
      $('pubDomain').value = live.domain;
    }
  }
  $('pubName').value = m.name || '';
  $('pubZone').textContent = `.${m.zone || 'zezodo.app'}`;
  $('pubIp').textContent = m.ip || '';
  showMode();
  $('pubDbText').textContent = dbText(m);
  $('pubDbBtn').hidden = !!m.db || !m.signedIn;
  if (!keepProgress) {
    $('pubProg').hidden = true;
    $('pubFix').hidden = true;
  }
  $('pubGo').textContent = live ? 'Опубликовать по этому адресу' : 'Опубликовать';
  if (!m.signedIn) {
    $('pubErr').textContent = 'Публикация на серверах Zezodo — после входа в учётную запись.';
    $('pubErr').hidden = false;
  }
  const ssh = sshFields(m);
  $('sshHost').value = ssh.host;
  $('sshUser').value = ssh.user;
  $('sshPort').value = ssh.port;
  $('sshKey').value = ssh.keyPath;
  $('sshPath').value = ssh.remotePath;
  busy = false;
  for (const id of BUSY_BUTTONS) $(id).disabled = false;
  $('pubGo').disabled = !canStart();
  if (m.running) onEvent({ ...m.running, type: 'progress' }, true);
  else if (m.last && !keepProgress) onEvent(m.last, true);
}

function openDialog() {
  keepProgress = false;
  $('pubSsh').hidden = true;
  $('pubErr').hidden = true;
  $('pubSub').textContent = 'Загружаю…';
  openVeil('pubVeil', { focus: $('pubClose') });
  toHost({ type: 'publish.open' });
}

function begin(message) {
  setBusy(true);
  onEvent({ type: 'progress', percent: 2, step: 'Начинаю' }, true);
  toHost(message);
}

function publish() {
  const name = checkSiteName($('pubName').value);
  if (name.error) return onEvent({ type: 'failed', text: name.error }, true);
  let domain = '';
  if (mode() === 'own') {
    const checked = checkDomain($('pubDomain').value);
    if (checked.error) return onEvent({ type: 'failed', text: checked.error }, true);
    domain = checked.domain;
  }
  return begin({ type: 'publish.start', name: name.name, domain });
}

function uploadOverSsh() {
  const built = sshTarget({
    host: $('sshHost').value, user: $('sshUser').value, port: $('sshPort').value,
    keyPath: $('sshKey').value, remotePath: $('sshPath').value,
  });
  if (built.error) return onEvent({ type: 'failed', text: built.error }, true);
  return begin({ type: 'publish.ssh', target: built.target });
}

function openLive(e) {
  if (e) e.preventDefault();
  if (liveUrl()) toHost({ type: 'shell.external', url: liveUrl() });
}

const clicks = {
  pubClose: () => closeVeil('pubVeil'),
  pubGo: publish,
  pubRepublish: () => begin({ type: 'publish.republish' }),
  pubOpen: openLive,
  pubLiveUrl: openLive,
  pubCopy: () => {
    copyText(liveUrl()).catch((error) => logToHost(`публикация: адрес не скопирован: ${reasonText(error)}`));
    $('pubCopy').textContent = 'Скопировано';
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => { $('pubCopy').textContent = 'Скопировать адрес'; }, 1500);
  },
  pubRemove: () => confirmText('Снять сайт с публикации? Адрес перестанет открываться.').then((yes) => {
    if (!yes) return;
    setBusy(true);
    toHost({ type: 'publish.remove' });
  }),
  pubCheckDomain: () => {
    const domain = $('pubDomain').value.trim().toLowerCase();
    if (!domain) return;
    $('pubCheckDomain').disabled = true;
    $('pubDomStatus').textContent = 'Проверяю…';
    $('pubDomStatus').className = 'pub-status';
    toHost({ type: 'publish.checkDomain', domain });
  },
  pubDbBtn: () => {
    $('pubDbBtn').disabled = true;
    $('pubDbText').textContent = 'Создаю базу на серверах платформы…';
    toHost({ type: 'publish.db', name: $('pubName').value.trim().toLowerCase() });
  },
  pubFix: () => {
    closeVeil('pubVeil');
    toHost({ type: 'publish.fix', log: fixText });
  },
  pubSshLink: (e) => {
    e.preventDefault();
    $('pubSsh').hidden = !$('pubSsh').hidden;
    if (!$('pubSsh').hidden) $('pubSsh').scrollIntoView({ block: 'nearest', behavior: 'smooth' });
  },
  sshGo: uploadOverSsh,
};

for (const [id, fn] of Object.entries(clicks)) $(id).addEventListener('click', fn);
for (const radio of document.querySelectorAll('input[name="pubMode"]')) radio.addEventListener('change', showMode);
handleShell('publish.state', onState);
handleShell('publish.event', (m) => onEvent(m.ev, false));
defineAction('publish', openDialog);
