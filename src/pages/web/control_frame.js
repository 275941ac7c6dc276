// The control page's ground: its elements, the socket with `send` and the order of its replies, and the
// workspace as last heard. It calls no feature.
const ControlFrame = (() => {
  const frame = {
    socket: null,
    workspace: { active_session_id: null, windows: [] },
    replies: TerminalReplyOrder.create(),
    // the place in the order of replies of the message sent last
    lastSentPlace: 0,
  };

  const storiesEl = document.getElementById("stories");
  const sessionIndexEl = document.getElementById("sessionIndex");
  const socketStateEl = document.getElementById("socketState");
  const sink = document.getElementById("sink");
  const keyRowEl = document.getElementById("keyRow");

  function wsUrl() {
    const scheme = window.location.protocol === "https:" ? "wss:" : "ws:";
    return scheme + "//" + window.location.host + "/ws";
  }

  function openSocket() {
    frame.socket = new WebSocket(wsUrl());
    frame.replies.connectionStarted();
    return frame.socket;
  }

  // Whether the message went out.
  function send(message) {
    if (!frame.socket || frame.socket.readyState !== WebSocket.OPEN) return false;
    frame.socket.send(JSON.stringify(message));
    frame.lastSentPlace = frame.replies.messageSent();
    return true;
  }

  // The place in the order of replies of the message sent last, which its reply will have.
  function lastSentPlace() {
    return frame.lastSentPlace;
  }

  // The place of the message that a message just received answers, or null (TerminalReplyOrder).
  function replyPlace(message) {
    return frame.replies.replyPlace(message);
  }

  // The pill says whether the page is connected.
  function showConnected(connected) {
    socketStateEl.textContent = ControlTexts.tr(connected ? "connected" : "connectionLost");
    socketStateEl.className = connected ? "status" : "status offline";
  }

  function setWorkspace(workspace) {
    frame.workspace = workspace;
  }

  function windows() {
    return Array.isArray(frame.workspace.windows) ? frame.workspace.windows : [];
  }

  // The session the workspace would give the keys to.
  function workspaceActiveSessionId() {
    return frame.workspace.active_session_id;
  }

  function focusInput() {
    sink.focus({ preventScroll: true });
  }

  // The terminal of the session's story, or null.
  function terminalElement(sessionId) {
    for (const element of storiesEl.querySelectorAll("[data-terminal]")) {
      if (element.dataset.terminal === sessionId) return element;
    }
    return null;
  }

  return {
    storiesEl, sessionIndexEl, sink, keyRowEl, openSocket, send, lastSentPlace, replyPlace, showConnected, setWorkspace, windows,
    workspaceActiveSessionId, focusInput, terminalElement,
  };
})();
