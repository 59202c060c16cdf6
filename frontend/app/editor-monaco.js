// The code editor: its module loader and then the editor are loaded on first need, once per page, with the
// window's colours. One editor instance serves every tab by swapping text models.
import { addScript, loadOnce } from './page-scripts.js';

const MONACO_PATH = 'vendor/monaco/vs';

let loading = null;

function defineTheme(monaco) {
  monaco.editor.defineTheme('zezodo', {
    base: 'vs-dark',
    inherit: true,
    rules: [
      { token: 'comment', foreground: '6E6E78', fontStyle: 'italic' },
      { token: 'keyword', foreground: 'C4B5FD' },
      { token: 'string', foreground: 'DDF160' },
      { token: 'number', foreground: 'F5C77E' },
      { token: 'type', foreground: '9F8BE7' },
    ],
    colors: {
      'editor.background': '#0F0F11',
      'editor.foreground': '#ECECEF',
      'editorLineNumber.foreground': '#4A4A54',
      'editorLineNumber.activeForeground': '#C3C3CB',
      'editor.selectionBackground': '#9F8BE740',
      'editor.lineHighlightBackground': '#17171A',
      'editorCursor.foreground': '#DDF160',
      'editorIndentGuide.background': '#1F1F24',
      'editorIndentGuide.background1': '#1F1F24',
      'editorWidget.background': '#17171A',
      'editorWidget.border': '#26262C',
      'scrollbarSlider.background': '#26262C80',
    },
  });
}

// A failed load is forgotten, so the next showing of the Code view tries again.
export function loadMonaco() {
  if (loading) return loading;
  const loader = loadOnce('editor-loader', () => addScript(`${MONACO_PATH}/loader.js`));
  loading = loader.then(() => new Promise((resolve, reject) => {
    const amd = globalThis.require;
    if (typeof amd !== 'function' || typeof amd.config !== 'function') {
      reject(new Error('загрузчик редактора не найден'));
      return;
    }
    amd.config({ paths: { vs: new URL(MONACO_PATH, document.baseURI).href } });
    amd(['vs/editor/editor.main'], () => {
      try {
        defineTheme(globalThis.monaco);
        resolve(globalThis.monaco);
      } catch (error) {
        reject(error);
      }
    }, reject);
  }));
  loading.catch(() => {
    loading = null;
  });
  return loading;
}

// commands: { save(), addToChat() }
export function createEditor(monaco, box, commands) {
  const editor = monaco.editor.create(box, {
    model: null,
    theme: 'zezodo',
    automaticLayout: true,
    fontFamily: "ui-monospace, 'SF Mono', Menlo, monospace",
    fontSize: 12.5,
    lineHeight: 20,
    minimap: { enabled: false },
    scrollBeyondLastLine: false,
    smoothScrolling: true,
    padding: { top: 10 },
    renderLineHighlight: 'line',
    tabSize: 2,
    bracketPairColorization: { enabled: true },
  });
  const { KeyMod, KeyCode } = monaco;
  // CtrlCmd is ⌘ on a Mac and Ctrl elsewhere.
  editor.addCommand(KeyMod.CtrlCmd | KeyCode.KeyS, commands.save);
  editor.addAction({
    id: 'zezodo.addToChat',
    label: 'Добавить в чат',
    contextMenuGroupId: '1_zezodo',
    contextMenuOrder: 0,
    keybindings: [KeyMod.CtrlCmd | KeyCode.KeyL],
    run: commands.addToChat,
  });
  return editor;
}

// The model's address carries the file's extension, from which the editor picks the language;
// the project folder in it keeps same-named files of two projects apart.
export function modelUri(monaco, root, path) {
  return monaco.Uri.file(`${root}/${path}`);
}
