// The desktop page's start, included last: it wires the features together. What a socket message or a
// load of the backend's state changes reaches every feature from here; so do the state poll, the connection,
// the native window's hooks, the title bar's buttons and the locale switch. It declares nothing.
(() => {
  const { byId, gridEl, contextPasteEl } = DesktopFrame;

  // The panes' views are pushed as they change; only the backend's state is asked for.
  const DESKTOP_STATE_POLL_MS = 8000;
  const RECONNECT_DELAY_MS = 1200;

  const start = {
    pollTimer: null,
    reconnectTimer: null,
  };

  const maxBtn = byId("maxBtn");
  const connectionStateEl = byId("connectionState");

  // Each feature drops its records of the sessions that have left the workspace.
  function forgetGoneSessions() {
    const present = new Set(DesktopFrame.workspaceWindows().map((entry) => entry.session_id));
    DesktopTerminalRecords.forgetGoneSessions(present);
    DesktopTerminalDrawing.forgetGoneSessions(present);
    DesktopTerminalSizes.forgetGoneSessions(present);
    DesktopPaneWatches.forgetGoneSessions(present);
    DesktopReaderPlace.forgetGoneSessions(present);
    DesktopOlderLines.forgetGoneSessions(present);
    DesktopProgramScroll.forgetGoneSessions(present);
    DesktopShownTranscript.forgetGoneSessions(present);
    DesktopLinesInView.forgetGoneSessions(present);
    DesktopInput.forgetGoneSessions(present);
    DesktopClipboard.forgetGoneSessions(present);
    DesktopEndedSessions.forgetGoneSessions(present);
  }

  function desktopStateLoaded({ watchShown }) {
    forgetGoneSessions();
    DesktopGamesMenu.renderHistoryMenu();
    DesktopPanes.renderWorkspaceSafely(false);
    DesktopPairingDialog.render();
    DesktopRechargeDialog.render();
    DesktopUpgradeDialog.render();
    DesktopTerminalSizes.queueTerminalSizeSync(30);
    if (watchShown && TerminalConnection.isOpen()) DesktopPaneWatches.watchShownTerminals(false);
  }

  function handleWorkspaceMessage(workspace) {
    // The panes, the order and the pills follow it; the active pane is the desktop user's own.
    DesktopFrame.setWorkspace(workspace);
    forgetGoneSessions();
    DesktopPanes.renderWorkspaceSafely(false);
    DesktopTerminalSizes.queueTerminalSizeSync(30);
  }

  const SOCKET_MESSAGE_HANDLERS = {
    workspace: (message) => handleWorkspaceMessage(message.workspace),
    terminal: (message) => DesktopPaneViews.acceptView(TerminalLineRuns.withCells(message.terminal)),
    view: DesktopPaneViews.takePushedView,
    view_changes: DesktopPaneViews.takePushedView,
    image_stored: (message) => DesktopClipboard.typeStoredImagePath(message.session_id, message.path),
    session: () => DesktopFrame.send({ type: "workspace" }),
    ack: (message, place) => DesktopEndedSessions.replied(place, message),
    error: (message, place) => {
      DesktopClipboard.forgetRefusedUpload(place);
      if (DesktopEndedSessions.replied(place, message)) DesktopPanes.renderWorkspaceSafely(false);
      else console.warn(message.message || "远程错误");
    },
  };

  // The title bar and the panes say whether the connection is lost.
  function showConnectionLost(lost) {
    DesktopFrame.setConnectionLost(lost);
    connectionStateEl.classList.toggle("hidden", !lost);
    DesktopPanes.renderWorkspaceSafely(false);
  }

  function startPolling() {
    clearInterval(start.pollTimer);
    start.pollTimer = setInterval(() => {
      DesktopFrame.refreshDesktopState({ watchShown: false }).catch(() => {});
    }, DESKTOP_STATE_POLL_MS);
  }

  function connect() {
    clearTimeout(start.reconnectTimer);
    start.reconnectTimer = null;
    const socket = DesktopFrame.openSocket();
    socket.addEventListener("open", () => {
      showConnectionLost(false);
      DesktopActivePane.connected();
      DesktopPaneWatches.forgetWatches();
      DesktopFrame.send({ type: "workspace" });
      DesktopFrame.refreshDesktopState({ watchShown: false }).catch(() => {});
      DesktopPaneWatches.watchShownTerminals(true);
      startPolling();
    });
    socket.addEventListener("message",
      (event) => TerminalSocketMessage.dispatchSocketMessage(event.data, SOCKET_MESSAGE_HANDLERS, TerminalConnection.replyPlace));
    socket.addEventListener("close", () => {
      // Replies to this connection's inputs and uploads will never come.
      DesktopEndedSessions.forgetAwaitedEndedReplies();
      DesktopClipboard.forgetAwaitedUploads();
      clearInterval(start.pollTimer);
      start.pollTimer = null;
      showConnectionLost(true);
      start.reconnectTimer = setTimeout(connect, RECONNECT_DELAY_MS);
    });
  }

  function setWindowMaximized(maximized) {
    const label = maximized ? "还原窗口" : "最大化";
    maxBtn.classList.toggle("restore", maximized);
    maxBtn.setAttribute("aria-label", label);
    maxBtn.title = label;
  }

  function switchLocale(choice, text) {
    TerminalTexts.setLocale(choice, text);
    DesktopFrame.applyLocale();
    DesktopVelmoraSignIn.renderVelmoraAuthMode();
  }

  function chooseLocale(choice) {
    const texts = TerminalTexts.bundledTexts(choice);
    if (DesktopFrame.nativeWindow) DesktopFrame.postWindowAction("locale:" + choice);
    else if (texts) switchLocale(choice, texts);
  }

  function installWindowHooks() {
    window.__desktopSetWindowState = (payload) => setWindowMaximized(Boolean(payload && payload.maximized));
    window.__desktopSetPasteAvailability = (payload) => {
      if (!payload || payload.session_id !== DesktopActivePane.activeSessionId()) return;
      contextPasteEl.disabled = payload.available !== true;
    };
    window.__desktopPasteFromNative = (payload) => {
      if (payload && payload.session_id) DesktopClipboard.pasteFromNative(payload.session_id, payload.text, payload.jpg_base64);
    };
    window.__velmoraApplyLocale = (payload) => {
      if (!payload || (payload.locale !== "zh" && payload.locale !== "en") || !payload.text) return;
      switchLocale(payload.locale, payload.text);
    };
    // Controls that only the window can carry out are not offered in a tab.
    document.documentElement.classList.toggle("browser-tab", !DesktopFrame.nativeWindow);
  }

  const insideTerminal = (target) => Boolean(target && target.closest && target.closest(".terminal"));
  const pointText = (event) => Math.round(event.clientX) + "," + Math.round(event.clientY);

  function nearViewportEdge(event) {
    const edge = 8;
    return event.clientX <= edge || event.clientY <= edge || event.clientX >= window.innerWidth - edge ||
      event.clientY >= window.innerHeight - edge;
  }

  function attachFrameHandlers() {
    const postWindowAction = DesktopFrame.postWindowAction;
    document.addEventListener("pointerdown", (event) => {
      if (!event.target.closest || !event.target.closest(".menu")) {
        for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
      }
      const inMenu = event.target.closest && event.target.closest("#contextMenu");
      if (!inMenu) DesktopClipboard.closeContextMenu();
      if (event.button === 0 && !inMenu) DesktopInput.forgetLastSelectionText();
    }, true);
    document.addEventListener("mousedown", (event) => {
      if (insideTerminal(event.target)) return;
      DesktopInput.endTerminalPress();
      const inDragRegion = event.target.closest && event.target.closest("[data-window-drag]");
      if (event.button === 0 && inDragRegion) {
        postWindowAction(event.detail === 2 ? "maximize" : "drag_window");
        return;
      }
      postWindowAction("mousedown:" + pointText(event));
    });
    document.addEventListener("mousemove", (event) => {
      if (DesktopInput.pressedSessionId() !== null) return;
      if (insideTerminal(event.target) && !nearViewportEdge(event)) return;
      postWindowAction("mousemove:" + pointText(event));
    });
    byId("minBtn").addEventListener("click", () => postWindowAction("minimize"));
    maxBtn.addEventListener("click", () => postWindowAction("maximize"));
    byId("closeBtn").addEventListener("click", () => postWindowAction("close"));
    byId("targetMenuButton").addEventListener("click", () => {
      for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
      DesktopCreateGame.openVelmoraModal();
    });
    byId("historyMenuButton").addEventListener("click", DesktopGamesMenu.toggleHistoryMenu);
    byId("rechargeBtn").addEventListener("click", DesktopRechargeDialog.open);
    byId("relayBtn").addEventListener("click", DesktopPairingDialog.open);
    for (const button of document.querySelectorAll("[data-locale-choice]")) {
      button.addEventListener("click", () => chooseLocale(button.dataset.localeChoice));
    }
    window.addEventListener("resize", () => {
      DesktopPanes.renderWorkspaceSafely(false);
      DesktopTerminalSizes.queueTerminalSizeSync(40);
      DesktopPaneWatches.watchShownTerminals(true);
      DesktopGamesMenu.fitHistoryMenuPanel();
    });
    window.addEventListener("focus", () => {
      // Keys meant for a dialog field (a password on the sign-in screen) must not go to a session.
      const typingElsewhere = DesktopInput.isEditableField(document.activeElement) || DesktopDialogFocus.keysHeld();
      if (DesktopActivePane.activeSessionId() && !typingElsewhere) DesktopInput.focusSink();
      DesktopPaneWatches.watchShownTerminals(true);
    });
    if (typeof ResizeObserver === "function") {
      new ResizeObserver(() => {
        DesktopPanes.renderWorkspaceSafely(false);
        // A frame shown again lost its terminals' scroll offsets while it was hidden.
        DesktopScroll.restoreShownTerminalsScrollState();
        DesktopTerminalSizes.queueTerminalSizeSync(20);
      }).observe(gridEl);
    }
  }

  // What features tell the ones included after them.
  function wireFeatures() {
    DesktopFrame.wire({ desktopStateLoaded, inputDropped: () => DesktopPanes.renderWorkspaceSafely(false) });
    DesktopVelmoraSignIn.wire({
      gamesChanged: DesktopGamesMenu.renderHistoryMenu,
      signedOut: () => {
        DesktopGamesMenu.forgetGameOutcomes();
        DesktopGamesMenu.renderHistoryMenu();
        DesktopCreateGame.closeVelmoraModal();
      },
    });
    // The upgraded sessions' panes need whole new views.
    DesktopUpgradeDialog.wire({ sessionsRestarted: () => DesktopPaneWatches.watchShownTerminals(true) });
    const { watchTerminal } = DesktopPaneWatches;
    DesktopOlderLines.wire({ watchTerminal });
    DesktopProgramScroll.wire({ sendInput: DesktopInput.sendInput });
    DesktopShownTranscript.wire({
      redrawTerminal: (id) => DesktopTerminalDrawing.draw(id, { viewMoved: true }), drawingBlocked: DesktopTerminalDrawing.blocked,
    });
    DesktopLinesInView.wire({ watchTerminal });
    DesktopScroll.wire({ watchTerminal });
    DesktopScrollKeys.wire({ watchTerminal });
    DesktopInput.wire({
      watchTerminal, focusSession: DesktopPanes.focusSession,
      drawDeferredTerminals: DesktopPanes.drawHeldBack, copyText: DesktopClipboard.copyTerminalText,
      pasteClipboard: DesktopClipboard.pasteClipboard, closeContextMenu: DesktopClipboard.closeContextMenu,
      closeContextMenuOnEscape: DesktopClipboard.closeContextMenuOnEscape,
    });
    DesktopClipboard.wire({ focusSession: DesktopPanes.focusSession });
    // A taller screen than the lines watched would keep its upper rows from the pane, and a pane that a
    // press holds draws nothing that would ask for them: the lines watched follow the size sent.
    DesktopTerminalSizes.wire({
      layOutPanes: () => DesktopPanes.renderWorkspaceSafely(false),
      resized: (id) => DesktopPaneWatches.watchTerminal(id, { unlessWatched: true }),
    });
  }

  // Hooks and handlers first, then the connection and the first loads side by side.
  wireFeatures();
  installWindowHooks();
  attachFrameHandlers();
  DesktopVelmoraSignIn.attachHandlers();
  // Escape closes the first of these that is open: the recharge dialog, the upgrade prompt, the games menu.
  DesktopRechargeDialog.attachHandlers();
  DesktopUpgradeDialog.attachHandlers();
  DesktopGamesMenu.attachGamesMenuHandlers();
  DesktopCreateGame.attachCreateGameHandlers();
  DesktopPairingDialog.attachHandlers();
  DesktopDialogFocus.attachHandlers();
  DesktopInput.attachInputHandlers();
  DesktopClipboard.attachClipboardHandlers();
  DesktopMouseReports.attachMouseHandlers();
  DesktopFrame.applyLocale();
  DesktopActivePane.loadSavedFullscreen();
  connect();
  DesktopVelmoraSignIn.loadVelmoraState().catch(() => {});
  DesktopFrame.refreshDesktopState().catch(() => {});
})();
