// The desktop page's frame: its state, the HTTP and WebSocket plumbing, the polling tick, the locale,
// and the messages between the page and its native window.
const SNAPSHOT_POLL_MS = 1600;
const DESKTOP_STATE_POLL_MS = 8000;
const INPUT_SNAPSHOT_DEBOUNCE_MS = 180;
const HISTORY_REQUEST_COOLDOWN_MS = 450;
const RECONNECT_DELAY_MS = 1200;
const FULL_SNAPSHOT_INTERVAL_MS = 3000;
const UI_STATE_KEY = "desktop-ui-state";
const DESKTOP_GATEWAY_BASE = String(window.__DESKTOP_GATEWAY_BASE ?? "").replace(/\/$/, "");

const EMPTY_WORKSPACE = () => ({ windows: [], active_session_id: null });

const state = {
  socket: null,
  workspace: EMPTY_WORKSPACE(),
  desktop: null,
  activeSessionId: null,
  pollTimer: null,
  reconnectTimer: null,
  lastDesktopRefreshAt: 0,
  // panes
  terminals: new Map(),
  terminalScrollState: new Map(),
  terminalRenderSignatures: new Map(),
  fullscreenSessionId: null,
  fullscreenHistoryEntryId: "",
  // ended programs: the gateway's refusal of input per session, and the inputs whose replies are to come
  sessionNotices: new Map(),
  endedInputSessions: [],
  // input and selection
  inputSnapshotTimers: new Map(),
  terminalSelectionLocked: false,
  lastTerminalSelectionText: "",
  terminalPointerSessionId: null,
  terminalPointerSelecting: false,
  // scrolling and the transcript view
  pendingPrependState: new Map(),
  loadingHistory: new Set(),
  sessionHistory: new Map(),
};

// The backend's upgrade state, or an empty one.
function desktopUpgrade() {
  return state.desktop && state.desktop.upgrade ? state.desktop.upgrade : {};
}

// The upgrade state changed here ahead of the backend's next word.
function replaceDesktopUpgrade(changes) {
  state.desktop = state.desktop || {};
  state.desktop.upgrade = { ...desktopUpgrade(), ...changes };
}

function desktopRelay() {
  return state.desktop && state.desktop.relay ? state.desktop.relay : null;
}

const byId = (id) => document.getElementById(id);

const appEl = document.querySelector(".app");
const gridEl = byId("grid");
const sink = byId("sink");
const contextMenuEl = byId("contextMenu");
const contextCopyEl = byId("contextCopy");
const contextPasteEl = byId("contextPaste");
const maxBtn = byId("maxBtn");

// The program's window gives the page `window.ipc` before any of its scripts run; a browser tab has none.
const nativeWindow = Boolean(window.ipc && typeof window.ipc.postMessage === "function");

// Every locale's texts, so that a browser tab can switch without the window's help.
const uiTexts = window.__VELMORA_TEXTS && typeof window.__VELMORA_TEXTS === "object" ? window.__VELMORA_TEXTS : {};
let locale = window.__VELMORA_LOCALE === "en" ? "en" : "zh";
let i18n = uiTexts[locale] && typeof uiTexts[locale] === "object" ? uiTexts[locale] : {};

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

function loadUiState() {
  try {
    const saved = JSON.parse(window.localStorage.getItem(UI_STATE_KEY) || "{}");
    if (saved && typeof saved.fullscreen_history_entry_id === "string") {
      state.fullscreenHistoryEntryId = saved.fullscreen_history_entry_id;
    }
  } catch {
    // No storage, or an unreadable record: full screen starts empty.
  }
}

function saveUiState() {
  try {
    window.localStorage.setItem(UI_STATE_KEY, JSON.stringify({ fullscreen_history_entry_id: state.fullscreenHistoryEntryId }));
  } catch {
    // Storage is a convenience.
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

function send(message) {
  if (!state.socket || state.socket.readyState !== WebSocket.OPEN) return false;
  state.socket.send(JSON.stringify(message));
  return true;
}

// A browser tab has no native window: its messages go nowhere.
function postWindowAction(message) {
  if (nativeWindow) window.ipc.postMessage(message);
}

function workspaceWindows() {
  return Array.isArray(state.workspace.windows) ? state.workspace.windows : [];
}

function handleWorkspaceMessage(workspace) {
  state.workspace = workspace && typeof workspace === "object" ? workspace : EMPTY_WORKSPACE();
  if (state.workspace.active_session_id) state.activeSessionId = state.workspace.active_session_id;
  forgetGoneSessions();
  renderWorkspaceSafely(false);
  queueTerminalSizeSync(30);
}

const SOCKET_MESSAGE_HANDLERS = {
  workspace: (message) => handleWorkspaceMessage(message.workspace),
  terminal: (message) => acceptTerminalSnapshot(message.terminal),
  image_stored: (message) => typeStoredImagePath(message.session_id, message.path),
  session: () => send({ type: "workspace" }),
  error: (message) => {
    if (!showEndedInputError(message.message)) console.warn(message.message || "远程错误");
  },
};

function handleSocketMessage(event) {
  dispatchSocketMessage(event.data, SOCKET_MESSAGE_HANDLERS);
}

async function refreshDesktopState({ requestSnapshots = true } = {}) {
  const reply = await api("/api/desktop/state");
  state.workspace = (reply && reply.workspace) || EMPTY_WORKSPACE();
  state.desktop = (reply && reply.desktop) || null;
  forgetGoneSessions();
  GamesMenu.renderHistoryMenu();
  renderWorkspaceSafely(false);
  PairingDialog.render();
  RechargeDialog.render();
  UpgradeDialog.render();
  queueTerminalSizeSync(30);
  if (requestSnapshots && state.socket && state.socket.readyState === WebSocket.OPEN) requestVisibleSnapshots(false);
}

function startPolling() {
  clearInterval(state.pollTimer);
  state.pollTimer = setInterval(async () => {
    const tickStart = Date.now();
    if (tickStart - state.lastDesktopRefreshAt >= DESKTOP_STATE_POLL_MS) {
      try {
        await refreshDesktopState({ requestSnapshots: false });
      } catch {
        return;
      }
      state.lastDesktopRefreshAt = tickStart;
    }
    requestVisibleSnapshots(false);
  }, SNAPSHOT_POLL_MS);
}

function connect() {
  clearTimeout(state.reconnectTimer);
  state.reconnectTimer = null;
  const socket = new WebSocket(wsUrl());
  state.socket = socket;
  socket.addEventListener("open", () => {
    send({ type: "workspace" });
    refreshDesktopState({ requestSnapshots: false })
      .then(() => { state.lastDesktopRefreshAt = Date.now(); })
      .catch(() => {});
    requestVisibleSnapshots(true);
    startPolling();
  });
  socket.addEventListener("message", handleSocketMessage);
  socket.addEventListener("close", () => {
    // Replies to this connection's inputs will never come.
    state.endedInputSessions = [];
    clearInterval(state.pollTimer);
    state.pollTimer = null;
    state.reconnectTimer = setTimeout(connect, RECONNECT_DELAY_MS);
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
    if (!payload || payload.session_id !== state.activeSessionId) return;
    contextPasteEl.disabled = payload.available !== true;
  };
  window.__desktopPasteFromNative = (payload) => {
    if (payload && payload.session_id) pasteFromNative(payload.session_id, payload.text, payload.jpg_base64);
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
  VelmoraAccount.renderVelmoraAuthMode();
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
    if (!inMenu) closeContextMenu();
    if (event.button === 0 && !inMenu && !insideTerminal(event.target)) state.lastTerminalSelectionText = "";
  }, true);
  document.addEventListener("mousedown", (event) => {
    if (insideTerminal(event.target)) return;
    endTerminalPress();
    const inDragRegion = event.target.closest && event.target.closest("[data-window-drag]");
    if (event.button === 0 && inDragRegion) {
      postWindowAction(event.detail === 2 ? "maximize" : "drag_window");
      return;
    }
    postWindowAction("mousedown:" + pointText(event));
  });
  document.addEventListener("mousemove", (event) => {
    if (state.terminalPointerSessionId !== null) return;
    if (insideTerminal(event.target) && !nearViewportEdge(event)) return;
    postWindowAction("mousemove:" + pointText(event));
  });
  byId("minBtn").addEventListener("click", () => postWindowAction("minimize"));
  maxBtn.addEventListener("click", () => postWindowAction("maximize"));
  byId("closeBtn").addEventListener("click", () => postWindowAction("close"));
  byId("targetMenuButton").addEventListener("click", () => {
    for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
    CreateGameDialog.openVelmoraModal();
  });
  byId("historyMenuButton").addEventListener("click", GamesMenu.toggleHistoryMenu);
  byId("rechargeBtn").addEventListener("click", RechargeDialog.open);
  byId("relayBtn").addEventListener("click", PairingDialog.open);
  for (const button of document.querySelectorAll("[data-locale-choice]")) {
    button.addEventListener("click", () => chooseLocale(button.dataset.localeChoice));
  }
  window.addEventListener("resize", () => {
    renderWorkspaceSafely(false);
    queueTerminalSizeSync(40);
    requestVisibleSnapshots(true);
    GamesMenu.fitHistoryMenuPanel();
  });
  window.addEventListener("focus", () => {
    // Keys meant for a dialog field (a password on the sign-in screen) must not go to a session.
    const typingElsewhere = isEditableField(document.activeElement) || VelmoraAccount.signInScreenShown();
    if (state.activeSessionId && !typingElsewhere) focusSink();
    requestVisibleSnapshots(true);
  });
  if (typeof ResizeObserver === "function") {
    new ResizeObserver(() => {
      renderWorkspaceSafely(false);
      // A frame shown again lost its terminals' scroll offsets while it was hidden.
      restoreShownTerminalsScrollState();
      queueTerminalSizeSync(20);
    }).observe(gridEl);
  }
}
