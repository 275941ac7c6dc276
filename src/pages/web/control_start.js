// The control page's start, included last: it wires the features together, and opens the connection
// and keeps it. It declares nothing.
(() => {
  const WORKSPACE_POLL_MS = 3000;
  const RECONNECT_DELAY_MS = 1200;
  const FIRST_FOCUS_DELAY_MS = 200;

  let pollTimer = null;

  // Each feature drops its records of the sessions that have left the workspace.
  function forgetGoneSessions() {
    const present = new Set(ControlFrame.windows().map((entry) => entry.session_id));
    ControlTerminalRecords.forgetGoneSessions(present);
    ControlScroll.forgetGoneSessions(present);
    ControlNotices.forgetGoneSessions(present);
  }

  function handleWorkspace(workspace) {
    ControlFrame.setWorkspace(workspace || { active_session_id: null, windows: [] });
    forgetGoneSessions();
    ControlStories.showWorkspace();
  }

  const MESSAGE_HANDLERS = {
    workspace: (message) => handleWorkspace(message.workspace),
    terminal: (message) => ControlStories.acceptView(TerminalLineRuns.withCells(message.terminal)),
    view: (message) => ControlStories.acceptView(ControlWatches.take(message)),
    view_changes: (message) => ControlStories.acceptView(ControlWatches.take(message)),
    session: () => TerminalConnection.send({ type: "workspace" }),
    ack: (message, place) => ControlNotices.replied(place, message),
    error: (message, place) => {
      if (ControlNotices.replied(place, message)) ControlStories.render();
    },
  };

  function startPolling() {
    clearInterval(pollTimer);
    // New sessions and titles; the terminal's view comes by itself.
    pollTimer = setInterval(() => TerminalConnection.send({ type: "workspace" }), WORKSPACE_POLL_MS);
  }

  function connect() {
    const socket = ControlFrame.openSocket();
    socket.addEventListener("open", () => {
      ControlFrame.showConnected(true);
      ControlScroll.forgetHistoryRequests();
      if (ControlNotices.connectionOpened()) ControlStories.render();
      ControlWatches.forgetAll();
      TerminalConnection.send({ type: "workspace" });
      if (ControlStories.activeSessionId()) ControlStories.watchActiveSession();
      startPolling();
    });
    socket.addEventListener("close", () => {
      ControlNotices.connectionClosed();
      ControlFrame.showConnected(false);
      clearInterval(pollTimer);
      pollTimer = null;
      setTimeout(connect, RECONNECT_DELAY_MS);
    });
    socket.addEventListener("message",
      (event) => TerminalSocketMessage.dispatchSocketMessage(event.data, MESSAGE_HANDLERS, TerminalConnection.replyPlace));
  }

  // Changes that did not fit the view kept: the whole view is asked for again, for the story that has
  // the keys.
  ControlWatches.wire({
    watchAgain: (id) => {
      if (id === ControlStories.activeSessionId()) ControlScroll.watchSession(id);
    },
  });
  TerminalTexts.applyToPage();
  ControlFrame.showConnected(false);
  ControlStories.updateIndexPill();
  ControlSelection.attachHandlers();
  ControlStories.attachHandlers();
  ControlInput.attachHandlers();
  connect();
  setTimeout(ControlFrame.focusInput, FIRST_FOCUS_DELAY_MS);
})();
