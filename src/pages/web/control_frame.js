// The control page's ground: its elements, the socket with `send`, and the workspace as last heard. It
// calls no feature.
const ControlFrame = (() => {
  const frame = {
    socket: null,
    workspace: { active_session_id: null, windows: [] },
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
    return frame.socket;
  }

  // Whether the message went out.
  function send(message) {
    if (!frame.socket || frame.socket.readyState !== WebSocket.OPEN) return false;
    frame.socket.send(JSON.stringify(message));
    return true;
  }

  // The pill says whether the page is connected.
  function showConnected(connected) {
    socketStateEl.textContent = connected ? "已连接" : "未连接";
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
    storiesEl, sessionIndexEl, sink, keyRowEl, openSocket, send, showConnected, setWorkspace, windows,
    workspaceActiveSessionId, focusInput, terminalElement,
  };
})();
