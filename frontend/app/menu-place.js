// Where a popup menu goes so that it stays inside the window. No DOM: node --test loads it.
const MARGIN = 8;

function clampTop(y, height, winH) {
  return Math.max(MARGIN, Math.min(y, winH - height - MARGIN));
}

// A root menu opens at the point, leftwards when it would cross the right edge.
export function placeRoot(x, y, width, height, winW, winH) {
  const left = x + width > winW - MARGIN ? Math.max(MARGIN, x - width) : x;
  return { left, top: clampTop(y, height, winH) };
}

// A submenu opens beside its row (2 px gap, 5 px higher), or on the row's left when there is no
// room on the right.
export function placeSub(row, width, height, winW, winH) {
  let left = row.right + 2;
  if (left + width > winW - MARGIN) left = Math.max(MARGIN, row.left - 2 - width);
  return { left, top: clampTop(row.top - 5, height, winH) };
}
