// The socket messages both pages receive, handed to the page's handler for their type.
const TerminalSocketMessage = (() => {
  // A socket message as an object, or null for one that is not a JSON object: such a frame is ignored
  // and the connection goes on.
  function parseSocketMessage(data) {
    try {
      const message = JSON.parse(data);
      return message && typeof message === "object" ? message : null;
    } catch {
      return null;
    }
  }

  // Hands a socket message to the handler for its type ({type: handler(message, place)}), with the
  // place of the message it answers as `replyPlace(message)` gives it; one of a type the page does not
  // know, or not a message at all, is let go, though counted.
  function dispatchSocketMessage(data, handlers, replyPlace = () => null) {
    const message = parseSocketMessage(data);
    if (!message || typeof message.type !== "string") return;
    const place = replyPlace(message);
    if (Object.hasOwn(handlers, message.type)) handlers[message.type](message, place);
  }

  return {
    dispatchSocketMessage,
  };
})();
