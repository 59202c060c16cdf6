// Helpers of the side bar and terminal tests: reading the drawn lists and menus, and pointer
// input at an element.

// The project list as lines: "kind text" for each row, marks and selection included.
export const ROWS = `[...document.querySelectorAll('#projects > *')].map((el) => {
  const kind = el.classList.contains('sb-note') ? 'note'
    : el.classList.contains('proj') ? 'project' : 'conv';
  const text = (el.querySelector('.sb-t') || el).textContent;
  const marks = [el.classList.contains('sel') ? 'sel' : '', el.classList.contains('cur') ? 'cur' : '',
    el.querySelector('.sb-wait') ? 'wait' : '', el.querySelector('.sb-busy') ? 'busy' : '',
    el.getAttribute('aria-expanded') === 'true' ? 'open' : ''].filter(Boolean);
  return [kind, text, ...marks].join(' ');
})`;

// The open menus, root first: the labels of their rows, with ">" on a highlighted row.
export const MENUS = `[...document.querySelectorAll('.menu')].map((menu) => [...menu.children]
  .map((row) => row.classList.contains('msep') ? '—'
    : (row.classList.contains('hl') ? '>' : '') + row.querySelector('.mi-t').textContent))`;

export const $ = (selector) => `document.querySelector(${JSON.stringify(selector)})`;

// An expression for a row of the project list, found by its label.
export const rowWith = (label) => `[...document.querySelectorAll('#projects .sb-item')]
  .find((el) => el.querySelector('.sb-t').textContent === ${JSON.stringify(label)})`;

async function centre(app, expression) {
  return app.page.eval(`(() => {
    const el = ${expression};
    if (!el) throw new Error('nothing to point at');
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`);
}

async function press(app, { x, y }, button = 'left') {
  await app.cdp.Input.dispatchMouseEvent({ type: 'mouseMoved', x, y });
  for (const type of ['mousePressed', 'mouseReleased']) {
    await app.cdp.Input.dispatchMouseEvent({ type, x, y, button, clickCount: 1 });
  }
}

// Clicks (or right-clicks) the element an expression gives. The pointer moves there first, so a
// control shown only while its row is hovered is there to be clicked.
export async function clickAt(app, expression, button = 'left') {
  await press(app, await centre(app, expression), button);
}

export const key = (app, name, extra = {}) => app.page.key({ key: name, code: name, ...extra });

// Every message of a type the application sent to the scripted host, in order.
export const sentOf = (app, type) => app.host.received.filter((m) => m.type === type);
