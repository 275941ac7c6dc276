// The control page's ground: its elements, the connection's address, and the workspace as last heard.
// It calls no feature.
const ControlFrame = (() => {
  const frame = {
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

  // A new connection to the gateway (TerminalConnection).
  function openSocket() {
    return TerminalConnection.open(wsUrl());
  }

  // The pill says whether the page is connected.
  function showConnected(connected) {
    socketStateEl.textContent = TerminalTexts.tr(connected ? "connected" : "connectionLost");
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
    storiesEl, sessionIndexEl, sink, keyRowEl, openSocket, showConnected, setWorkspace, windows,
    workspaceActiveSessionId, focusInput, terminalElement,
  };
})();
