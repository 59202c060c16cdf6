// The composer's control row: kind chip, mode and model menus. What the buttons show and what
// travels with every message live here.
import { S } from './state.js';
import { $ } from './dom.js';
import { getSaved, setSaved, send } from './host-link.js';
import { startModes, nextPermission, WORK_MODES, PERMISSION_MODES, TIERS } from './modes.js';
import { kindById, kindSummary } from './kinds.js';
import { redrawHint } from './hint.js';
import { registerMenu, toggleMenu } from './dropdowns.js';
import { modeItems, powerItems } from './mode-menus.js';
import { correctedPower, tariffLevel, namedModels } from './power-rules.js';

// `picked`: the user chose the local model in this page (it is never saved).
const M = { mode: 'agent', power: 'auto', powerSaved: false, permission: 'default', level: 'paid', models: [], picked: false };

const shownPower = () => correctedPower(M.power, { level: M.level, picked: M.picked, models: M.models });

// What travels with every message: the work mode, the model and the conversation's kind.
export function currentModes() {
  const fields = { mode: M.mode, power: shownPower() };
  if (S.kind) Object.assign(fields, { kind: S.kind, kindOpts: S.kindOpts });
  return fields;
}

export function initModes() {
  Object.assign(M, startModes(getSaved()));
  for (const id of ['ddMode', 'ddPower']) {
    const dd = $(id);
    registerMenu(dd);
    dd.querySelector('.dd-btn').addEventListener('click', () => toggleMenu(dd));
  }
  drawControls();
}

export function setWorkMode(id) {
  M.mode = id;
  setSaved({ ...getSaved(), mode: id, power: shownPower() });
  drawControls();
}

function setPower(id) {
  M.power = id;
  M.picked = false;
  M.powerSaved = true;
  setSaved({ ...getSaved(), power: id });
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

export function onModels(msg) {
  M.models = namedModels(msg.items);
  drawControls();
}

export function onTariff(msg) {
  M.level = tariffLevel(msg);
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

const agreeOn = () => S.settings.agreePlan !== 'auto';
const teamworkOn = () => S.settings.teamwork !== false;

const modeActions = {
  permission: setPermission,
  agree() {
    const on = !agreeOn();
    S.settings.agreePlan = on ? 'ask' : 'auto';
    send('agreeMode', { on });
    drawControls();
  },
  work: setWorkMode,
  settings: () => send('openSettings'),
};

const powerActions = {
  power: setPower,
  local() {
    M.power = 'local';
    M.picked = true;
    drawControls();
  },
  teamwork() {
    const on = !teamworkOn();
    S.settings.teamwork = on;
    send('teamwork', { on });
    drawControls();
  },
};

function powerTitle(power) {
  if (power === 'local') return 'Локальная';
  if (power.startsWith('model:')) {
    const id = power.slice(6);
    return String(M.models.find((m) => m.id === id)?.t || id);
  }
  return TIERS.find((t) => t.id === power)?.title || power;
}

export function drawControls() {
  const work = WORK_MODES.find((m) => m.id === M.mode) || WORK_MODES[0];
  const perm = PERMISSION_MODES.find((p) => p.id === M.permission) || PERMISSION_MODES[0];
  const shown = M.mode === 'agent' ? perm : work;
  const modeBtn = $('ddMode').querySelector('.dd-btn');
  modeBtn.textContent = `${shown.icon} ${shown.title}`;
  modeBtn.title = `Режим: ${work.title} · разрешения: ${perm.title} (Shift+Tab)`;
  menuOf('ddMode').replaceChildren(...modeItems({ mode: M.mode, permission: M.permission, agree: agreeOn() }, modeActions));

  const power = shownPower();
  $('ddPower').querySelector('.dd-btn').textContent = powerTitle(power);
  menuOf('ddPower').replaceChildren(...powerItems({ power, level: M.level, models: M.models, teamwork: teamworkOn() }, powerActions));

  const kind = kindById(S.kind);
  $('ddMode').hidden = Boolean(kind && kind.id !== 'site');
  $('ddPower').hidden = Boolean(kind && (kind.id === 'deck' || kind.id === 'image'));
  const chip = $('kindChip');
  chip.hidden = !kind;
  if (kind) {
    const summary = kindSummary(kind.id, S.kindOpts);
    const dot = chip.querySelector('.dot');
    dot.style.background = kind.colour;
    dot.classList.toggle('ringed', kind.id === 'audit');
    chip.querySelector('.kc-full').textContent = summary;
    chip.querySelector('.kc-short').textContent = kind.short || kind.title;
    chip.title = `${summary} — другой вид работы начинается новой беседой`;
  }
}

function menuOf(id) {
  const dd = $(id);
  let menu = dd.querySelector('.dd-menu');
  if (!menu) {
    menu = document.createElement('div');
    menu.className = 'dd-menu';
    menu.setAttribute('role', 'menu');
    dd.append(menu);
  }
  return menu;
}
