// The composer's control row: kind chip, mode and model buttons, context ring. The menus behind
// the buttons come later; what the buttons show and what travels with every message live here.
import { S } from './state.js';
import { $ } from './dom.js';
import { getSaved, setSaved, send } from './host-link.js';
import { startModes, nextPermission, WORK_MODES, PERMISSION_MODES, TIERS } from './modes.js';
import { kindById, kindSummary } from './kinds.js';
import { redrawHint } from './hint.js';

const M = { mode: 'agent', power: 'auto', powerSaved: false, permission: 'default' };

export const currentModes = () => ({ mode: M.mode, power: M.power });

export function initModes() {
  Object.assign(M, startModes(getSaved()));
  drawControls();
}

export function setWorkMode(id) {
  M.mode = id;
  setSaved({ ...getSaved(), mode: id });
  drawControls();
}

export function setPermission(id) {
  M.permission = id;
  send('mode.set', { permissionMode: id });
  drawControls();
}

export const nextPermissionMode = () => setPermission(nextPermission(M.permission));

export function onMode(msg) {
  if (!PERMISSION_MODES.some((p) => p.id === msg.permissionMode)) return;
  M.permission = msg.permissionMode;
  drawControls();
}

const TEXT_SIZES = { small: '12px', default: '14px', large: '14.5px' };

export function onSettings(msg) {
  for (const key of Object.keys(S.settings)) if (key in msg) S.settings[key] = msg[key];
  document.body.style.setProperty('--base', TEXT_SIZES[S.settings.textSize] || TEXT_SIZES.default);
  document.body.classList.toggle('wrap', S.settings.codeWrap === true);
  const power = S.settings.defaultPower;
  if (!M.powerSaved && typeof power === 'string' && power && power !== M.power) M.power = power;
  drawControls();
  redrawHint();
}

// The turn's token count in the status line follows the context figures.
export function onContext(msg) {
  const used = Number(msg.used);
  if (msg.limit && Number.isFinite(used) && used > S.turnTokens) S.turnTokens = used;
}

export function drawControls() {
  const work = WORK_MODES.find((m) => m.id === M.mode) || WORK_MODES[0];
  const perm = PERMISSION_MODES.find((p) => p.id === M.permission) || PERMISSION_MODES[0];
  const shown = M.mode === 'agent' ? perm : work;
  const modeBtn = $('ddMode').querySelector('.dd-btn');
  modeBtn.textContent = `${shown.icon} ${shown.title}`;
  modeBtn.title = `Режим: ${work.title} · разрешения: ${perm.title} (Shift+Tab)`;
  const tier = TIERS.find((t) => t.id === M.power);
  $('ddPower').querySelector('.dd-btn').textContent =
    M.power === 'local' ? 'Локальная' : tier ? tier.title : M.power.replace(/^model:/, '');

  const kind = kindById(S.kind);
  $('ddMode').hidden = Boolean(kind && kind.id !== 'site');
  $('ddPower').hidden = Boolean(kind && (kind.id === 'deck' || kind.id === 'image'));
  const chip = $('kindChip');
  chip.hidden = !kind;
  if (kind) {
    const summary = kindSummary(kind.id, S.kindOpts);
    chip.querySelector('.dot').style.background = kind.colour;
    chip.querySelector('.kc-full').textContent = summary;
    chip.querySelector('.kc-short').textContent = kind.short || kind.title;
    chip.title = `${summary} — другой вид работы начинается новой беседой`;
  }
}
