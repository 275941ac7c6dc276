// The page's connection to the gateway: its socket, `send`, and each message's place in the order of
// replies (TerminalReplyOrder), which ties a reply to the message it answers. Each page holds one,
// opened anew after each close.
const TerminalConnection = (() => {
  const connection = {
    socket: null,
    replies: TerminalReplyOrder.create(),
    // the place in the order of replies of the message sent last
    lastSentPlace: 0,
  };

  // A new connection's socket to `url`, which `send` uses from now on.
  function open(url) {
    connection.socket = new WebSocket(url);
    connection.replies.connectionStarted();
    return connection.socket;
  }

  // The connection's socket, the current one across reconnections.
  function currentSocket() {
    return connection.socket;
  }

  function isOpen() {
    return Boolean(connection.socket) && connection.socket.readyState === WebSocket.OPEN;
  }

  // Whether the message went out.
  function send(message) {
    if (!isOpen()) return false;
    connection.socket.send(JSON.stringify(message));
    connection.lastSentPlace = connection.replies.messageSent();
    return true;
  }

  // The place in the order of replies of the message sent last, which its reply will have.
  function lastSentPlace() {
    return connection.lastSentPlace;
  }

  // The place of the message that a message just received answers, or null (TerminalReplyOrder).
  function replyPlace(message) {
    return connection.replies.replyPlace(message);
  }

  return { open, currentSocket, isOpen, send, lastSentPlace, replyPlace };
})();
