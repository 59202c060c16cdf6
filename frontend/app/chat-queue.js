// Messages for the chat frame wait here until the frame can take them, then go in arrival order.
// No DOM: the posting function is given. node --test loads this file.
export function createChatQueue(post) {
  let ready = false;
  const queue = [];
  return {
    get ready() {
      return ready;
    },
    send(msg) {
      if (ready) post(msg);
      else queue.push(msg);
    },
    markReady() {
      if (ready) return;
      ready = true;
      while (queue.length) post(queue.shift());
    },
  };
}
