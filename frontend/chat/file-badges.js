// Badges of the changed-files card, by extension.
const BADGES = {
  tsx: ['⚛', '#61dafb'], jsx: ['⚛', '#61dafb'], ts: ['TS', '#3178c6'], js: ['JS', '#e8d44d'],
  css: ['#', '#c084fc'], scss: ['#', '#cf649a'], json: ['{}', '#e8a33d'], md: ['M', '#9aa4b2'],
  html: ['<>', '#e34c26'], py: ['Py', '#3776ab'], sql: ['DB', '#8b949e'], env: ['•', '#8b949e'],
};

export function badgeFor(path) {
  const name = String(path).split('/').pop();
  const dot = name.lastIndexOf('.');
  const ext = dot >= 0 ? name.slice(dot + 1).toLowerCase() : '';
  const [text, colour] = BADGES[ext] || ['•', ''];
  return { text, colour };
}

export const cleanPath = (path) => String(path ?? '').replace(/^\.\//, '');

// Splits "src/app/page.tsx" into the folder part with its slash and the name.
export function splitPath(path) {
  const cut = path.lastIndexOf('/') + 1;
  return { folder: path.slice(0, cut), name: path.slice(cut) };
}
