// The preview's media and agent view without the page: which mode tabs show, the viewer's
// wrapping and caption, what a media message does to the mode, and what an agent frame does.
// node --test loads this file.

export const NO_IMAGES_TEXT = 'Картинок пока нет. Выберите плитку «Картинка» и опишите кадр.';
export const NO_FRAME_TEXT = 'Агент пока не открывал браузер';

const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object' && typeof x.url === 'string') : []);

export function readMedia(m) {
  return { decks: list(m && m.decks), images: list(m && m.images), site: Boolean(m && m.site === true) };
}

// Which tabs and counts show.
export function tabsLook(media, hasFrame) {
  const decks = media.decks.length;
  const images = media.images.length;
  return {
    strip: decks > 0 || images > 0 || hasFrame,
    site: media.site,
    deck: decks > 0,
    images: images > 0,
    agent: hasFrame,
    deckCount: decks > 1 ? String(decks) : '',
    imageCount: images > 0 ? String(images) : '',
  };
}

// -1 is the last picture and n the first.
export function wrapIndex(i, n) {
  if (!(n > 0)) return -1;
  return ((i % n) + n) % n;
}

export const viewerCaption = (image, i, n) => `${image.name || ''} · ${i + 1} из ${n}`;

// What a shell.media does, given the mode and whether a page shows in the device box:
// { mode, quiet, mark } with mode null when nothing switches; mark alone only marks a tab.
export function mediaStep(media, focus, mode, pageShown) {
  const decks = media.decks.length;
  const images = media.images.length;
  if (!decks && !images) return { mode: null, mark: mode === 'deck' || mode === 'images' ? 'site' : null };
  if (focus === 'images') return { mode: 'images', quiet: false };
  if (focus === 'deck' && decks) return { mode: null, mark: 'deck' };
  if (!media.site && mode === 'site' && !pageShown) return { mode: decks ? 'deck' : 'images', quiet: true };
  return { mode: null, mark: null, redrawGallery: mode === 'images' };
}

// What an agent frame does: ignored for another conversation; otherwise whether it is the first
// of its turn.
export function frameStep(frame, viewSid, lastTurn) {
  const sid = frame && typeof frame.sid === 'string' ? frame.sid : '';
  if (sid && viewSid && sid !== viewSid) return { ignore: true };
  return { ignore: false, firstOfTurn: frame.turn !== lastTurn };
}
