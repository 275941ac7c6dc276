// Which message a reply of the gateway answers. A connection opens with one `workspace` message; after
// it each message sent gets exactly one reply, in order, with pushed views between them unasked. A reply
// names no message: its place in that order is what ties it to the message it answers.
const TerminalReplyOrder = (() => {
  const PUSHED = new Set(["view", "view_changes"]);

  // The order of one connection at a time.
  function create() {
    let sent = 0;
    let received = 0;
    let opened = false;
    return {
      // A new connection: nothing sent on it, and its opening message to come.
      connectionStarted() {
        sent = 0;
        received = 0;
        opened = false;
      },
      // A message went out: its place, from 1.
      messageSent() {
        sent += 1;
        return sent;
      },
      // The place of the message that `message`, just received, answers; null for a pushed view and for
      // the connection's opening message.
      replyPlace(message) {
        if (!message || PUSHED.has(message.type)) return null;
        if (!opened) {
          opened = true;
          return null;
        }
        received += 1;
        return received;
      },
    };
  }

  return { create };
})();
