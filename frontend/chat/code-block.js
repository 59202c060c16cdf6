// The markup of one fenced code block: header (language, line count, run and copy buttons) and
// the highlighted body. Buttons carry the block's index in the page's code-block registry.
import { esc } from './esc.js';
import { hl } from './highlight.js';
import { isShellBlock, shellHtml } from './shell-code.js';
import { iconHtml } from './icons.js';

const RUN_TIP = 'Выполнить в папке проекта — вывод появится здесь же';

export function codeBlockHtml(content, lang, registry, embedded) {
  const source = content.endsWith('\n') ? content.slice(0, -1) : content;
  const index = registry.push(source) - 1;
  const n = source === '' ? 0 : source.split('\n').length;
  const lower = lang.toLowerCase();
  const shell = isShellBlock(lower, source);
  const label = shell
    ? '<span class="cb-dot"></span><span class="cb-lang">терминал</span>'
    : `<span class="cb-lang">${esc(lang || 'код')}</span>`;
  const run =
    shell && embedded
      ? `<button type="button" class="cb-run" data-cb="${index}" title="${RUN_TIP}">` +
        `${iconHtml('play')}Запустить</button>`
      : '';
  const copy =
    `<button type="button" class="cb-copy" data-cb="${index}" title="Скопировать код">` +
    `${iconHtml('copy')}<span class="cb-copy-t">Копировать</span></button>`;
  const gutter =
    n >= 5 && !shell
      ? `<div class="cb-gut" aria-hidden="true">${Array.from({ length: n }, (_, i) => i + 1).join('\n')}</div>`
      : '';
  const body = shell ? shellHtml(source) : hl(source, lower);
  return (
    `<div class="cb${shell ? ' cb-shell' : ''}" data-cb="${index}">` +
    `<div class="cb-head">${label}<span class="cb-n">${n} стр.</span><span class="cb-sp"></span>${run}${copy}</div>` +
    `<div class="cb-main">${gutter}<pre class="cb-code"><code>${body}</code></pre></div></div>`
  );
}
