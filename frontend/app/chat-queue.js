// Messages for the chat frame wait here until the frame can take them, then go in arrival order.
// Pieces of a streamed answer that arrive together (the window hears host lines in batches of
// hundreds) go to the frame as one piece: each posted message costs a copy and a task of the
// frame's, while the frame only ever appends a piece's text to the answer. A merged piece is
// posted once the current task is done, or before any other message, so the order holds.
// No DOM: the posting function is given. node --test loads this file.
const isPiece = (msg) =>
  msg !== null && typeof msg === 'object' && msg.type === 'delta' && typeof msg.text === 'string' &&
  Object.keys(msg).every((key) => key === 'type' || key === 'text' || key === 'sid');

export function createChatQueue(post, later = queueMicrotask) {
  let ready = false;
  const queue = [];
  let piece = null;
  const flush = () => {
    if (!piece) return;
    const msg = piece;
    piece = null;
    post(msg);
  };
  const give = (msg) => {
    if (isPiece(msg)) {
      if (piece && piece.sid === msg.sid) {
        piece.text += msg.text;
        return;
      }
      flush();
      piece = { ...msg };
      later(flush);
      return;
    }
    flush();
    post(msg);
  };
  return {
    get ready() {
      return ready;
    },
    send(msg) {
      if (ready) give(msg);
      else queue.push(msg);
    },
    markReady() {
      if (ready) return;
      ready = true;
      while (queue.length) give(queue.shift());
    },
  };
}
