// The desktop page's ground: its elements and their helpers, the locale shown, the HTTP calls, the
// connection's address and `send`, and the workspace and the backend's state as last heard. It calls no
// feature: what a change must reach, the start script hands it as callbacks.
const DesktopFrame = (() => {
  const DESKTOP_GATEWAY_BASE = String(window.__DESKTOP_GATEWAY_BASE ?? "").replace(/\/$/, "");

  const EMPTY_WORKSPACE = () => ({ windows: [], active_session_id: null });

  // The ground's own state: whether the connection is lost, the workspace and the backend's state as last heard.
  const frame = {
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

  // The page in the locale of TerminalTexts: its elements with texts of their own, and those marked.
  function applyLocale() {
    const { tr } = TerminalTexts;
    TerminalTexts.applyToPage();
    byId("targetMenuButton").textContent = tr("newMenu");
    const historyButton = byId("historyMenuButton");
    historyButton.textContent = tr("historyMenu") + " ";
    const caret = document.createElement("span");
    caret.className = "caret";
    caret.textContent = "▾";
    historyButton.append(caret);
    for (const button of document.querySelectorAll("[data-locale-choice]")) {
      button.classList.toggle("active", button.dataset.localeChoice === TerminalTexts.pageLocale());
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

  // A new connection to the gateway (TerminalConnection).
  function openSocket() {
    return TerminalConnection.open(wsUrl());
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

  // TerminalConnection's send, and a notice of what the user typed or pasted while it was closed.
  function send(message) {
    if (TerminalConnection.send(message)) return true;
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
    contextMenuEl, contextCopyEl, contextPasteEl, nativeWindow, applyLocale, api, velmoraApi, refreshDesktopState,
    openSocket, connectionLost, setConnectionLost,
    inputDropped, send, postWindowAction, workspaceWindows, workspaceActiveSessionId, setWorkspace,
  };
})();
