// The engine's own context menu (reload, inspect) is of no use to the user; it stays only where
// copy and paste are: fields, editable text, the terminal and the editor.
const EDITABLE = 'input, textarea, [contenteditable]:not([contenteditable="false"]), .xterm, .monaco-editor';

export function suppressEngineMenu() {
  window.addEventListener('contextmenu', (e) => {
    if (!(e.target instanceof Element && e.target.closest(EDITABLE))) e.preventDefault();
  });
}
