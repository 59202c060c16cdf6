// Libraries that come as classic scripts (the terminal emulator, the editor's module loader) are
// added to the page on first need rather than at start, with their stylesheets. They load one at a time: a library that
// looks for a module loader must see the same page whether or not the editor's is there.
let queue = Promise.resolve();
const loads = new Map();

export function addScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => resolve();
    script.onerror = () => {
      script.remove();
      reject(new Error(`не загрузился ${src}`));
    };
    document.head.appendChild(script);
  });
}

// A library's stylesheet goes before the page's own, so that the page's rules still win.
export function addStylesheet(href) {
  return new Promise((resolve, reject) => {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = href;
    link.onload = () => resolve();
    link.onerror = () => {
      link.remove();
      reject(new Error(`не загрузился ${href}`));
    };
    document.head.insertBefore(link, document.head.querySelector('link[rel="stylesheet"]'));
  });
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
