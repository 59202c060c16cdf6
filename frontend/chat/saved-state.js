// The page's saved state: one JSON object under "zezodo.chat" in local storage, which the page
// shares with the window. Anything unreadable reads as an empty object; failed writes are ignored.
const KEY = 'zezodo.chat';

export function readSaved(storage) {
  try {
    const value = JSON.parse(storage.getItem(KEY));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

export function writeSaved(storage, value) {
  try {
    storage.setItem(KEY, JSON.stringify(value));
  } catch {
    // storage full or unavailable: the choice lasts for this page only
  }
}
