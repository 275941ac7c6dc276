// The desktop page's frame: its state, the HTTP and WebSocket plumbing, the polling tick, the locale,
// and the messages between the page and its native window.
const DesktopFrame = (() => {
  const SNAPSHOT_POLL_MS = 1600;
  const DESKTOP_STATE_POLL_MS = 8000;
  const RECONNECT_DELAY_MS = 1200;
  // The gateway's ack of an input; a resize or a ping is acked with other words.
  const INPUT_ACK = "input sent";
  const DESKTOP_GATEWAY_BASE = String(window.__DESKTOP_GATEWAY_BASE ?? "").replace(/\/$/, "");

  const EMPTY_WORKSPACE = () => ({ windows: [], active_session_id: null });

  // The frame's own state: the connection, the workspace and the backend's state as last heard, the polling.
  const frame = {
    socket: null,
    workspace: EMPTY_WORKSPACE(),
    desktop: null,
    pollTimer: null,
    reconnectTimer: null,
    lastDesktopRefreshAt: 0,
    // Known lost after a close, until a connection opens: not while the first one is still opening.
    connectionLost: false,
    // Sessions whose typing or paste could not be sent while the connection was down.
    droppedInputSessions: new Set(),
  };

  // The backend's upgrade state, or an empty one.
  function desktopUpgrade() {
    return frame.desktop && frame.desktop.upgrade ? frame.desktop.upgrade : {};
  }

  // The upgrade state changed here ahead of the backend's next word.
  function replaceDesktopUpgrade(changes) {
    frame.desktop = frame.desktop || {};
    frame.desktop.upgrade = { ...desktopUpgrade(), ...changes };
  }

  function desktopRelay() {
    return frame.desktop && frame.desktop.relay ? frame.desktop.relay : null;
  }

  function desktopWindowStates() {
    return frame.desktop && Array.isArray(frame.desktop.window_states) ? frame.desktop.window_states : [];
  }

  const byId = (id) => document.getElementById(id);

  // Server texts reach the page as text, never as markup.
  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  const appEl = document.querySelector(".app");
  const gridEl = byId("grid");
  const sink = byId("sink");
  const contextMenuEl = byId("contextMenu");
  const contextCopyEl = byId("contextCopy");
  const contextPasteEl = byId("contextPaste");
  const maxBtn = byId("maxBtn");
  const connectionStateEl = byId("connectionState");

  // The program's window gives the page `window.ipc` before any of its scripts run; a browser tab has none.
  const nativeWindow = Boolean(window.ipc && typeof window.ipc.postMessage === "function");

  // Every locale's texts, so that a browser tab can switch without the window's help.
  const uiTexts = window.__VELMORA_TEXTS && typeof window.__VELMORA_TEXTS === "object" ? window.__VELMORA_TEXTS : {};
  let locale = window.__VELMORA_LOCALE === "en" ? "en" : "zh";
  let i18n = uiTexts[locale] && typeof uiTexts[locale] === "object" ? uiTexts[locale] : {};

  // The page's locale, "zh" or "en".
  function pageLocale() {
    return locale;
  }

  function tr(key) {
    const text = i18n[key];
    return typeof text === "string" && text !== "" ? text : key;
  }

  function applyLocale() {
    document.documentElement.lang = locale === "zh" ? "zh-CN" : "en";
    byId("targetMenuButton").textContent = tr("newMenu");
    const historyButton = byId("historyMenuButton");
    historyButton.textContent = tr("historyMenu") + " ";
    const caret = document.createElement("span");
    caret.className = "caret";
    caret.textContent = "▾";
    historyButton.append(caret);
    for (const element of document.querySelectorAll("[data-i18n]")) element.textContent = tr(element.dataset.i18n);
    for (const element of document.querySelectorAll("[data-i18n-placeholder]")) {
      element.placeholder = tr(element.dataset.i18nPlaceholder);
    }
    for (const button of document.querySelectorAll("[data-locale-choice]")) {
      button.classList.toggle("active", button.dataset.localeChoice === locale);
    }
    for (const chip of document.querySelectorAll("[data-recharge-method]")) {
      chip.textContent = tr("method_" + chip.dataset.rechargeMethod);
    }
  }

  async function api(path, options = {}) {
    const response = await fetch(DESKTOP_GATEWAY_BASE ? DESKTOP_GATEWAY_BASE + path : path, {
      method: options.method || "GET",
      headers: { "Content-Type": "application/json" },
      body: options.body,
    });
    const text = await response.text();
    let value = null;
    if (text) {
      try {
        value = JSON.parse(text);
      } catch {
        value = null;
      }
    }
    if (response.status < 200 || response.status > 299) {
      const message = value && (value.error || value.message);
      throw new Error(message ? String(message) : String(response.status));
    }
    return value;
  }

  function velmoraApi(action, payload = {}) {
    return api("/api/velmora/" + encodeURIComponent(action), { method: "POST", body: JSON.stringify(payload) });
  }

  function wsUrl() {
    if (DESKTOP_GATEWAY_BASE) {
      const url = new URL(DESKTOP_GATEWAY_BASE);
      url.protocol = url.protocol === "https:" ? "wss:" : "ws:";
      url.pathname = "/ws";
      url.search = "";
      url.hash = "";
      return url.toString();
    }
    return (window.location.protocol === "https:" ? "wss:" : "ws:") + "//" + window.location.host + "/ws";
  }

  // The connection's socket, the current one across reconnections. Exported for the tests.
  function currentSocket() {
    return frame.socket;
  }

  function connectionLost() {
    return frame.connectionLost;
  }

  // Whether something typed or pasted for the session was dropped since the connection was lost.
  function inputDropped(id) {
    return frame.droppedInputSessions.has(id);
  }

  // The title bar and the panes say whether the connection is lost; a connection back clears the
  // notices of what was dropped meanwhile.
  function showConnectionLost(lost) {
    frame.connectionLost = lost;
    if (!lost) frame.droppedInputSessions.clear();
    connectionStateEl.classList.toggle("hidden", !lost);
    DesktopPanes.renderWorkspaceSafely(false);
  }

  function send(message) {
    if (frame.socket && frame.socket.readyState === WebSocket.OPEN) {
      frame.socket.send(JSON.stringify(message));
      return true;
    }
    // What the user typed or pasted is lost: the session's pane says so.
    const typed = message.type === "input" || message.type === "upload_image";
    if (typed && message.session_id && !frame.droppedInputSessions.has(message.session_id)) {
      frame.droppedInputSessions.add(message.session_id);
      DesktopPanes.renderWorkspaceSafely(false);
    }
    return false;
  }

  // A browser tab has no native window: its messages go nowhere.
  function postWindowAction(message) {
    if (nativeWindow) window.ipc.postMessage(message);
  }

  function workspaceWindows() {
    return Array.isArray(frame.workspace.windows) ? frame.workspace.windows : [];
  }

  // The session the workspace itself calls active, if any.
  function workspaceActiveSessionId() {
    return frame.workspace.active_session_id || null;
  }

  function handleWorkspaceMessage(workspace) {
    frame.workspace = workspace && typeof workspace === "object" ? workspace : EMPTY_WORKSPACE();
    if (frame.workspace.active_session_id) DesktopPanes.setActiveSessionId(frame.workspace.active_session_id);
    DesktopGoneSessions.forgetGoneSessions();
    DesktopPanes.renderWorkspaceSafely(false);
    DesktopPanes.queueTerminalSizeSync(30);
  }

  const SOCKET_MESSAGE_HANDLERS = {
    workspace: (message) => handleWorkspaceMessage(message.workspace),
    terminal: (message) => DesktopPanes.acceptTerminalSnapshot(message.terminal),
    image_stored: (message) => DesktopInput.typeStoredImagePath(message.session_id, message.path),
    session: () => send({ type: "workspace" }),
    ack: (message) => {
      if (message.message === INPUT_ACK) DesktopEndedSessions.inputAcknowledged();
    },
    error: (message) => {
      if (!DesktopEndedSessions.showEndedInputError(message.message)) console.warn(message.message || "远程错误");
    },
  };

  function handleSocketMessage(event) {
    TerminalSocketMessage.dispatchSocketMessage(event.data, SOCKET_MESSAGE_HANDLERS);
  }

  async function refreshDesktopState({ requestSnapshots = true } = {}) {
    const reply = await api("/api/desktop/state");
    frame.workspace = (reply && reply.workspace) || EMPTY_WORKSPACE();
    frame.desktop = (reply && reply.desktop) || null;
    DesktopGoneSessions.forgetGoneSessions();
    DesktopGamesMenu.renderHistoryMenu();
    DesktopPanes.renderWorkspaceSafely(false);
    DesktopPairingDialog.render();
    DesktopRechargeDialog.render();
    DesktopUpgradeDialog.render();
    DesktopPanes.queueTerminalSizeSync(30);
    if (requestSnapshots && frame.socket && frame.socket.readyState === WebSocket.OPEN) {
      DesktopPanes.requestVisibleSnapshots(false);
    }
  }

  function startPolling() {
    clearInterval(frame.pollTimer);
    frame.pollTimer = setInterval(async () => {
      const tickStart = Date.now();
      if (tickStart - frame.lastDesktopRefreshAt >= DESKTOP_STATE_POLL_MS) {
        try {
          await refreshDesktopState({ requestSnapshots: false });
        } catch {
          return;
        }
        frame.lastDesktopRefreshAt = tickStart;
      }
      DesktopPanes.requestVisibleSnapshots(false);
    }, SNAPSHOT_POLL_MS);
  }

  function connect() {
    clearTimeout(frame.reconnectTimer);
    frame.reconnectTimer = null;
    const socket = new WebSocket(wsUrl());
    frame.socket = socket;
    socket.addEventListener("open", () => {
      showConnectionLost(false);
      send({ type: "workspace" });
      refreshDesktopState({ requestSnapshots: false })
        .then(() => { frame.lastDesktopRefreshAt = Date.now(); })
        .catch(() => {});
      DesktopPanes.requestVisibleSnapshots(true);
      startPolling();
    });
    socket.addEventListener("message", handleSocketMessage);
    socket.addEventListener("close", () => {
      // Replies to this connection's inputs will never come.
      DesktopEndedSessions.forgetAwaitedEndedReplies();
      clearInterval(frame.pollTimer);
      frame.pollTimer = null;
      showConnectionLost(true);
      frame.reconnectTimer = setTimeout(connect, RECONNECT_DELAY_MS);
    });
  }

  function setWindowMaximized(maximized) {
    const label = maximized ? "还原窗口" : "最大化";
    maxBtn.classList.toggle("restore", maximized);
    maxBtn.setAttribute("aria-label", label);
    maxBtn.title = label;
  }

  function installWindowHooks() {
    window.__desktopSetWindowState = (payload) => setWindowMaximized(Boolean(payload && payload.maximized));
    window.__desktopSetPasteAvailability = (payload) => {
      if (!payload || payload.session_id !== DesktopPanes.activeSessionId()) return;
      contextPasteEl.disabled = payload.available !== true;
    };
    window.__desktopPasteFromNative = (payload) => {
      if (payload && payload.session_id) DesktopInput.pasteFromNative(payload.session_id, payload.text, payload.jpg_base64);
    };
    window.__velmoraApplyLocale = (payload) => {
      if (!payload || (payload.locale !== "zh" && payload.locale !== "en") || !payload.text) return;
      switchLocale(payload.locale, payload.text);
    };
    // Controls that only the window can carry out are not offered in a tab.
    document.documentElement.classList.toggle("browser-tab", !nativeWindow);
  }

  function switchLocale(choice, text) {
    locale = choice;
    i18n = text;
    applyLocale();
    DesktopVelmoraSignIn.renderVelmoraAuthMode();
  }

  function chooseLocale(choice) {
    if (nativeWindow) postWindowAction("locale:" + choice);
    else if (uiTexts[choice] && typeof uiTexts[choice] === "object") switchLocale(choice, uiTexts[choice]);
  }

  const insideTerminal = (target) => Boolean(target && target.closest && target.closest(".terminal"));
  const pointText = (event) => Math.round(event.clientX) + "," + Math.round(event.clientY);

  function nearViewportEdge(event) {
    const edge = 8;
    return event.clientX <= edge || event.clientY <= edge || event.clientX >= window.innerWidth - edge ||
      event.clientY >= window.innerHeight - edge;
  }

  function attachFrameHandlers() {
    document.addEventListener("pointerdown", (event) => {
      if (!event.target.closest || !event.target.closest(".menu")) {
        for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
      }
      const inMenu = event.target.closest && event.target.closest("#contextMenu");
      if (!inMenu) DesktopInput.closeContextMenu();
      if (event.button === 0 && !inMenu && !insideTerminal(event.target)) DesktopInput.forgetLastSelectionText();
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
      DesktopPanes.queueTerminalSizeSync(40);
      DesktopPanes.requestVisibleSnapshots(true);
      DesktopGamesMenu.fitHistoryMenuPanel();
    });
    window.addEventListener("focus", () => {
      // Keys meant for a dialog field (a password on the sign-in screen) must not go to a session.
      const typingElsewhere = DesktopInput.isEditableField(document.activeElement) || DesktopDialogFocus.keysHeld();
      if (DesktopPanes.activeSessionId() && !typingElsewhere) DesktopInput.focusSink();
      DesktopPanes.requestVisibleSnapshots(true);
    });
    if (typeof ResizeObserver === "function") {
      new ResizeObserver(() => {
        DesktopPanes.renderWorkspaceSafely(false);
        // A frame shown again lost its terminals' scroll offsets while it was hidden.
        DesktopScroll.restoreShownTerminalsScrollState();
        DesktopPanes.queueTerminalSizeSync(20);
      }).observe(gridEl);
    }
  }

  return {
    desktopUpgrade,
    replaceDesktopUpgrade, desktopRelay, desktopWindowStates, byId, element, appEl, gridEl, sink, contextMenuEl,
    contextCopyEl, contextPasteEl, nativeWindow, pageLocale, tr, applyLocale, api, velmoraApi, currentSocket,
    connectionLost, inputDropped, send,
    postWindowAction, workspaceWindows, workspaceActiveSessionId, refreshDesktopState, connect, installWindowHooks,
    attachFrameHandlers,
  };
})();
