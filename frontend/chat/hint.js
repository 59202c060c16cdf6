// The composer's hint, drawn in the empty field.
import { S } from './state.js';
import { $ } from './dom.js';
import { hintText } from './composer-rules.js';
import { kindById } from './kinds.js';
import { refit } from './composer-field.js';
import { label } from '../app/shortcut-labels.js';

let override = '';

export function redrawHint() {
  const text = label(
    override ||
    hintText({
      agreementWaits: S.agreementWaits,
      interrupted: S.interrupted,
      busy: S.busy,
      newMessages: S.settings.newMessages,
      kindHint: kindById(S.kind)?.hint || '',
      empty: S.empty,
      cmdEnter: S.settings.submitWithCmdEnter === true,
    }),
  );
  const inp = $('inp');
  if (inp.dataset.hint === text) return;
  inp.dataset.hint = text;
  if (inp.textContent === '') refit();
}

// A picked page element asks what to change in it, until the field is used.
export function overrideHint(text) {
  override = text;
  redrawHint();
}
