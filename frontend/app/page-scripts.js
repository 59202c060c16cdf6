// Libraries that come as classic scripts (the terminal emulator, the editor's module loader) are
// added to the page on first need rather than at start, with their stylesheets. They load one at
// a time: a library that looks for a module loader must see the same page whether or not the
// editor's is there.
let queue = Promise.resolve();
const loads = new Map();

// Resolves once `el`, put in place by `place`, has loaded; a failed one is taken out again.
function attached(el, name, place) {
  return new Promise((resolve, reject) => {
    el.onload = () => resolve();
    el.onerror = () => {
      el.remove();
      reject(new Error(`не загрузился ${name}`));
    };
    place(el);
  });
}

export function addScript(src) {
  const script = document.createElement('script');
  script.src = src;
  return attached(script, src, (el) => document.head.appendChild(el));
}

// A library's stylesheet goes before the page's own, so that the page's rules still win.
export function addStylesheet(href) {
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = href;
  const first = document.head.querySelector('link[rel="stylesheet"]');
  return attached(link, href, (el) => document.head.insertBefore(el, first));
}

// Runs load() once, after every earlier load has settled. A failed load is forgotten, so the
// next need tries again.
export function loadOnce(name, load) {
  if (loads.has(name)) return loads.get(name);
  const loading = queue.then(load);
  queue = loading.catch(() => {});
  loads.set(name, loading);
  loading.catch(() => loads.delete(name));
  return loading;
}
