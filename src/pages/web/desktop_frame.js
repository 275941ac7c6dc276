// The desktop page's ground: its elements and their helpers, the locale, the HTTP calls, the socket
// with `send`, and the workspace and the backend's state as last heard. It calls no feature: what a
// change must reach, the start script hands it as callbacks.
const DesktopFrame = (() => {
  const DESKTOP_GATEWAY_BASE = String(window.__DESKTOP_GATEWAY_BASE ?? "").replace(/\/$/, "");

  const EMPTY_WORKSPACE = () => ({ windows: [], active_session_id: null });

  // The ground's own state: the connection, the workspace and the backend's state as last heard.
  const frame = {
    socket: null,
    replies: TerminalReplyOrder.create(),
    // the place in the order of replies of the message sent last
    lastSentPlace: 0,
    workspace: EMPTY_WORKSPACE(),
    desktop: null,
    // Known lost after a close, until a connection opens: not while the first one is still opening.
    connectionLost: false,
    // Sessions whose typing or paste could not be sent while the connection was down.
    droppedInputSessions: new Set(),
    callbacks: { desktopStateLoaded: () => {}, inputDropped: () => {} },
  };

  // `desktopStateLoaded({watchShown})` follows each load of the backend's state;
  // `inputDropped()` follows the first typing or paste for a session that could not be sent.
  function wire(callbacks) {
    frame.callbacks = { ...frame.callbacks, ...callbacks };
  }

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

  // The texts the page came with for `choice`, or null.
  function bundledTexts(choice) {
    return uiTexts[choice] && typeof uiTexts[choice] === "object" ? uiTexts[choice] : null;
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

  // The page in locale `choice` with its `text`.
  function setLocale(choice, text) {
    locale = choice;
    i18n = text;
    applyLocale();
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

  // Loads the backend's state and the workspace with it. `watchShown` false leaves watching the shown
  // panes to the caller.
  async function refreshDesktopState({ watchShown = true } = {}) {
    const reply = await api("/api/desktop/state");
    frame.workspace = (reply && reply.workspace) || EMPTY_WORKSPACE();
    frame.desktop = (reply && reply.desktop) || null;
    frame.callbacks.desktopStateLoaded({ watchShown });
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

  // A new connection's socket, which `send` uses from now on.
  function openSocket() {
    frame.socket = new WebSocket(wsUrl());
    frame.replies.connectionStarted();
    return frame.socket;
  }

  // The place in the order of replies of the message sent last, which its reply will have.
  function lastSentPlace() {
    return frame.lastSentPlace;
  }

  // The place of the message that a message just received answers, or null (TerminalReplyOrder).
  function replyPlace(message) {
    return frame.replies.replyPlace(message);
  }

  // The connection's socket, the current one across reconnections. Exported for the tests.
  function currentSocket() {
    return frame.socket;
  }

  function socketOpen() {
    return Boolean(frame.socket) && frame.socket.readyState === WebSocket.OPEN;
  }

  function connectionLost() {
    return frame.connectionLost;
  }

  // A connection back clears the notices of what was dropped meanwhile.
  function setConnectionLost(lost) {
    frame.connectionLost = lost;
    if (!lost) frame.droppedInputSessions.clear();
  }

  // Whether something typed or pasted for the session was dropped since the connection was lost.
  function inputDropped(id) {
    return frame.droppedInputSessions.has(id);
  }

  function send(message) {
    if (socketOpen()) {
      frame.socket.send(JSON.stringify(message));
      frame.lastSentPlace = frame.replies.messageSent();
      return true;
    }
    // What the user typed or pasted is lost: the session's pane says so.
    const typed = message.type === "input" || message.type === "upload_image";
    if (typed && message.session_id && !frame.droppedInputSessions.has(message.session_id)) {
      frame.droppedInputSessions.add(message.session_id);
      frame.callbacks.inputDropped();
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

  // The workspace as a socket message gives it.
  function setWorkspace(workspace) {
    frame.workspace = workspace && typeof workspace === "object" ? workspace : EMPTY_WORKSPACE();
  }

  return {
    wire, desktopUpgrade, replaceDesktopUpgrade, desktopRelay, desktopWindowStates, byId, element, appEl, gridEl, sink,
    contextMenuEl, contextCopyEl, contextPasteEl, nativeWindow, pageLocale, bundledTexts, tr, applyLocale, setLocale,
    api, velmoraApi, refreshDesktopState, openSocket, lastSentPlace, replyPlace, currentSocket, socketOpen,
    connectionLost, setConnectionLost,
    inputDropped, send, postWindowAction, workspaceWindows, workspaceActiveSessionId, setWorkspace,
  };
})();
