// The desktop page's panes: one card per workspace window, its terminal drawn from the snapshots the
// page asks for, and the terminal size reported back to the session.

// The panes' own records: sizes sent, the drawing queue and its signatures, the size-sync timers.
const paneRecords = {
  sentTerminalSizes: new Map(),
  terminalMetrics: { cellWidth: 9, rowHeight: 18 },
  pendingTerminalRenders: new Set(),
  deferredTerminalRenders: new Set(),
  terminalRenderFrame: 0,
  workspaceRenderSignature: "",
  lastFullSnapshotAt: 0,
  syncSizeTimer: null,
  syncSizeBurstTimer: null,
};

function forgetGonePaneRecords(present) {
  dropGoneSessionEntries(paneRecords, ["sentTerminalSizes", "pendingTerminalRenders", "deferredTerminalRenders"], present);
}

const NEAR_BOTTOM_PX = 24;
const POLL_SCROLLED_UP_PX = 60;

// The pill's class by the window state's phase code; other phases (bootstrapping, unknown) have none.
const PHASE_CLASSES = {
  active: "active", ready: "ready", stall: "stall", permission: "permission", rate_limited: "rate_limited",
  attention: "attention", disconnected: "disconnected",
};

function rowHeightPx() {
  return Math.max(12, paneRecords.terminalMetrics.rowHeight || 18);
}

function nearBottom(element, distance = NEAR_BOTTOM_PX) {
  return element.scrollHeight - element.clientHeight - element.scrollTop <= distance;
}

function terminalElement(sessionId) {
  for (const element of gridEl.querySelectorAll(".terminal")) {
    if (element.dataset.focus === sessionId) return element;
  }
  return null;
}

// A terminal of a hidden frame has no box: its scroll offsets read 0 and say nothing of the reader.
function terminalShown(terminal) {
  return terminal.getClientRects().length > 0;
}

function terminalPage(sessionId) {
  const element = terminalElement(sessionId);
  return terminalPageLines(element ? element.clientHeight : 0, rowHeightPx());
}

function sessionVisibleLines(sessionId) {
  const element = terminalElement(sessionId);
  return visibleLineCount(element ? element.clientHeight : 0, rowHeightPx());
}

function windowStateOf(sessionId) {
  const states = state.desktop && Array.isArray(state.desktop.window_states) ? state.desktop.window_states : [];
  return states.find((entry) => entry.session_id === sessionId) || null;
}

function shownWindows() {
  const windows = workspaceWindows();
  if (!state.fullscreenSessionId) return windows;
  return windows.filter((entry) => entry.session_id === state.fullscreenSessionId);
}

function chooseActiveAndFullscreen(windows) {
  const has = (id) => windows.some((entry) => entry.session_id === id);
  if (!state.activeSessionId && windows.length > 0) {
    state.activeSessionId = state.workspace.active_session_id || windows[0].session_id;
  }
  if (!has(state.activeSessionId)) state.activeSessionId = windows.length > 0 ? windows[0].session_id : null;
  if ((!state.fullscreenSessionId || !has(state.fullscreenSessionId)) && state.fullscreenHistoryEntryId) {
    const match = windows.find((entry) => {
      const windowState = windowStateOf(entry.session_id);
      return windowState && windowState.history_entry_id === state.fullscreenHistoryEntryId;
    });
    state.fullscreenSessionId = match ? match.session_id : null;
  }
  if (state.fullscreenSessionId && !has(state.fullscreenSessionId)) state.fullscreenSessionId = null;
}

function gridSizeForLayout() {
  return {
    width: Math.max(1, gridEl.clientWidth || window.innerWidth),
    height: Math.max(1, gridEl.clientHeight || window.innerHeight - 96),
  };
}

// Server texts reach the page as text, never as markup.
function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function paneElement(entry, rect) {
  const id = entry.session_id;
  const windowState = windowStateOf(id);
  const fullscreen = state.fullscreenSessionId === id;
  const card = element("article", "card" + (id === state.activeSessionId ? " active" : ""));
  card.dataset.sessionId = id;
  card.dataset.sessionCard = id;
  card.style.cssText = `left:${rect.left}px;top:${rect.top}px;width:${rect.width}px;height:${rect.height}px`;

  const head = element("div", "card-head");
  const line = element("div", "line-1");
  line.append(element("span", "label", (windowState && windowState.display_title) || entry.title || ""));
  const detail = (windowState && windowState.detail) || entry.cwd || "";
  if (detail) {
    const detailEl = element("span", "detail-text", detail);
    detailEl.title = detail;
    line.append(detailEl);
  }
  const ended = sessionEnded(id);
  const label = ended ? ENDED_LABEL : (windowState && windowState.label) || "观察中";
  const phase = ended ? "disconnected" : windowState && windowState.phase;
  const phaseClass = Object.hasOwn(PHASE_CLASSES, phase) ? PHASE_CLASSES[phase] : "";
  line.append(element("span", "phase" + (phaseClass ? " " + phaseClass : ""), label));
  const actions = element("div", "card-actions");
  const fullscreenText = fullscreen ? "退出全屏" : "窗口全屏";
  const fullscreenButton = element("button", "card-btn");
  fullscreenButton.type = "button";
  fullscreenButton.dataset.fullscreen = id;
  fullscreenButton.title = fullscreenText;
  fullscreenButton.setAttribute("aria-label", fullscreenText);
  fullscreenButton.append(element("span", fullscreen ? "icon restore" : "icon fullscreen"));
  const closeButton = element("button", "card-btn close");
  closeButton.type = "button";
  closeButton.dataset.close = id;
  closeButton.title = "x";
  closeButton.setAttribute("aria-label", "x");
  closeButton.append(element("span", "icon close"));
  actions.append(fullscreenButton, closeButton);
  head.append(line, actions);

  const body = element("div", "card-body");
  const terminal = element("div", "terminal");
  terminal.dataset.focus = id;
  terminal.innerHTML = terminalHtml(id);
  body.append(terminal);
  if (ended && state.sessionNotices.has(id)) body.append(element("div", "terminal-notice", state.sessionNotices.get(id)));
  card.append(head, body);
  return card;
}

function workspaceSignature(windows, layout, rects) {
  return JSON.stringify([state.activeSessionId, state.fullscreenSessionId, Math.round(gridEl.clientWidth),
    Math.round(gridEl.clientHeight), layout, windows.map((entry, index) => {
      const windowState = windowStateOf(entry.session_id) || {};
      const rect = rects[index];
      return [entry.session_id, entry.title, entry.cwd, Math.round(rect.left), Math.round(rect.top),
        Math.round(rect.width), Math.round(rect.height), windowState.phase, windowState.label, windowState.detail,
        windowState.display_title, windowState.history_entry_id, sessionEnded(entry.session_id),
        state.sessionNotices.get(entry.session_id)];
    })]);
}

function renderWorkspace(force) {
  const windows = workspaceWindows();
  chooseActiveAndFullscreen(windows);
  if (windows.length === 0) {
    paneRecords.sentTerminalSizes.clear();
    if (force || paneRecords.workspaceRenderSignature !== "empty") gridEl.replaceChildren();
    paneRecords.workspaceRenderSignature = "empty";
    return;
  }
  // A hidden frame (behind the sign-in screen) has no size to lay panes out in: the panes laid out
  // before stay, with the reading places they had, until it shows again.
  if (gridEl.clientWidth === 0 || gridEl.clientHeight === 0) return;
  const shown = shownWindows();
  const size = gridSizeForLayout();
  const layout = workspaceLayout(shown.length, size.width, size.height);
  const rects = workspaceRects(layout, workspaceSlots(layout, shown.length), gridEl.clientWidth, gridEl.clientHeight);
  const signature = workspaceSignature(shown, layout, rects);
  if (!force && signature === paneRecords.workspaceRenderSignature) return;
  paneRecords.workspaceRenderSignature = signature;

  const present = new Set();
  const listed = new Set(windows.map((entry) => entry.session_id));
  for (const terminal of gridEl.querySelectorAll(".terminal")) {
    present.add(terminal.dataset.focus);
    // The pane of a session that has left goes now: its state is not taken again.
    if (!listed.has(terminal.dataset.focus)) continue;
    if (terminalShown(terminal)) storeScrollState(terminal.dataset.focus, terminal);
  }
  for (const id of [...state.terminalScrollState.keys()]) {
    if (!present.has(id)) state.terminalScrollState.delete(id);
  }
  gridEl.replaceChildren(...shown.map((entry, index) => paneElement(entry, rects[index])));
  for (const terminal of gridEl.querySelectorAll(".terminal")) fitTerminalRows(terminal);
  for (const entry of shown) {
    state.terminalRenderSignatures.set(entry.session_id, terminalSnapshotSignature(state.terminals.get(entry.session_id)));
  }
  queueTerminalSizeSync(0);
  for (const card of gridEl.querySelectorAll(".card")) attachPaneHandlers(card);
  requestAnimationFrame(() => {
    for (const entry of shown) {
      const terminal = terminalElement(entry.session_id);
      if (terminal) restoreTerminalScrollState(entry.session_id, terminal);
    }
  });
}

function renderWorkspaceSafely(force) {
  if (state.terminalSelectionLocked && !force) return;
  renderWorkspace(force);
}

function attachPaneHandlers(card) {
  const id = card.dataset.sessionId;
  const terminal = card.querySelector(".terminal");
  restoreTerminalScrollState(id, terminal);
  attachTerminalScrollHandlers(terminal, id);
  attachTerminalPointerHandlers(terminal, id);
  card.addEventListener("click", (event) => {
    if (event.target.closest("button")) return;
    if (state.terminalPointerSelecting || currentTerminalSelectionText()) return;
    focusSession(id, { focusInput: true });
  });
  card.querySelector("[data-fullscreen]").addEventListener("click", () => toggleFullscreen(id));
  card.querySelector("[data-close]").addEventListener("click", () => closePane(id));
}

function toggleFullscreen(id) {
  if (state.fullscreenSessionId === id) {
    state.fullscreenSessionId = null;
    state.fullscreenHistoryEntryId = "";
  } else {
    state.fullscreenSessionId = id;
    const windowState = windowStateOf(id);
    state.fullscreenHistoryEntryId = (windowState && windowState.history_entry_id) || "";
  }
  saveUiState();
  renderWorkspace(true);
}

function closePane(id) {
  if (state.fullscreenSessionId === id) {
    state.fullscreenSessionId = null;
    state.fullscreenHistoryEntryId = "";
    saveUiState();
  }
  send({ type: "close_session", session_id: id });
}

// `sendFocus` false when a press in the terminal has already told the gateway.
function focusSession(id, { focusInput = false, sendFocus = true } = {}) {
  state.activeSessionId = id;
  if (sendFocus) send({ type: "focus", session_id: id });
  requestTerminalSnapshot(id, { tail: true });
  renderWorkspace(true);
  requestVisibleSnapshots(false);
  if (focusInput) focusSink();
}

function requestTerminalSnapshot(id, { tail = false, expandUp = false } = {}) {
  if (!id) return false;
  if (!expandUp && state.loadingHistory.has(id)) return false;
  const stored = state.terminals.get(id);
  const scroll = state.terminalScrollState.get(id);
  const follow = tail || !stored || Boolean(scroll && scroll.followBottom);
  const lines = snapshotRequestLines(stored, sessionVisibleLines(id), { expandUp, follow });
  return send({ type: "snapshot", session_id: id, start_line: lines.start_line, line_count: lines.line_count });
}

function requestVisibleSnapshots(full) {
  if (workspaceWindows().length === 0) {
    send({ type: "workspace" });
    return;
  }
  syncVisibleTerminalSizes();
  const shown = shownWindows();
  let sessions;
  if (full || Date.now() - paneRecords.lastFullSnapshotAt >= FULL_SNAPSHOT_INTERVAL_MS) {
    sessions = shown.map((entry) => entry.session_id);
    paneRecords.lastFullSnapshotAt = Date.now();
  } else {
    const active = state.activeSessionId || state.workspace.active_session_id || (shown[0] && shown[0].session_id);
    sessions = active ? [active] : [];
  }
  for (const id of sessions) {
    if (state.loadingHistory.has(id)) continue;
    const terminal = terminalElement(id);
    if (!full && terminal && !nearBottom(terminal, POLL_SCROLLED_UP_PX)) continue;
    requestTerminalSnapshot(id);
  }
}

function followsBottom(id) {
  const terminal = terminalElement(id);
  if (terminal) return nearBottom(terminal, POLL_SCROLLED_UP_PX);
  const scroll = state.terminalScrollState.get(id);
  return Boolean(scroll && scroll.followBottom);
}

function acceptTerminalSnapshot(snapshot) {
  if (!snapshot || !snapshot.id) return;
  const id = snapshot.id;
  // An answer that arrives after its session left the workspace has no pane to go to.
  if (!workspaceWindows().some((entry) => entry.session_id === id)) return;
  const history = state.loadingHistory.has(id) ? state.pendingPrependState.get(id) || { requestedAt: 0 } : null;
  const verdict = snapshotAcceptance({
    stored: state.terminals.get(id), incoming: snapshot, history, followsBottom: followsBottom(id), now: Date.now(),
  });
  if (verdict.giveUpHistory) {
    state.pendingPrependState.delete(id);
    state.loadingHistory.delete(id);
  }
  if (!verdict.accept) return;
  const wasEnded = sessionEnded(id);
  state.terminals.set(id, snapshot);
  state.loadingHistory.delete(id);
  // The pane's status follows the program's end.
  if (sessionEnded(id) !== wasEnded) renderWorkspaceSafely(false);
  scheduleTerminalRender(id);
}

// Eight busy panes redrawn in one frame make one long task: a frame draws until its budget is spent
// and leaves the rest to the next one.
const TERMINAL_RENDER_BUDGET_MS = 4;

function scheduleTerminalRender(id) {
  paneRecords.pendingTerminalRenders.add(id);
  if (paneRecords.terminalRenderFrame) return;
  paneRecords.terminalRenderFrame = requestAnimationFrame(drawPendingTerminals);
}

function drawPendingTerminals() {
  paneRecords.terminalRenderFrame = 0;
  const started = performance.now();
  for (const sessionId of [...paneRecords.pendingTerminalRenders]) {
    if (performance.now() - started >= TERMINAL_RENDER_BUDGET_MS) break;
    paneRecords.pendingTerminalRenders.delete(sessionId);
    renderTerminalSnapshot(sessionId);
  }
  if (paneRecords.pendingTerminalRenders.size > 0) paneRecords.terminalRenderFrame = requestAnimationFrame(drawPendingTerminals);
  queueTerminalSizeSync(30);
}

function selectionTouches(terminal) {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return false;
  return terminal.contains(selection.anchorNode) || terminal.contains(selection.focusNode);
}

function terminalDrawingBlocked(id, terminal) {
  return state.terminalPointerSessionId === id || state.terminalPointerSelecting || selectionTouches(terminal);
}

function terminalHtml(id) {
  const record = state.sessionHistory.get(id);
  if (record && record.active) return transcriptHtml(record);
  return terminalSnapshotHtml(state.terminals.get(id));
}

function renderTerminalSnapshot(id) {
  const terminal = terminalElement(id);
  if (!terminal) {
    renderWorkspaceSafely(false);
    return;
  }
  if (terminalDrawingBlocked(id, terminal)) {
    paneRecords.deferredTerminalRenders.add(id);
    return;
  }
  const record = state.sessionHistory.get(id);
  const transcript = Boolean(record && record.active);
  const signature = terminalSnapshotSignature(state.terminals.get(id));
  if (!transcript && state.terminalRenderSignatures.get(id) === signature) return;
  if (terminalShown(terminal)) storeScrollState(id, terminal);
  terminal.innerHTML = terminalHtml(id);
  if (!transcript) state.terminalRenderSignatures.set(id, signature);
  restoreTerminalScrollState(id, terminal);
}

function drawDeferredTerminals() {
  const deferred = [...paneRecords.deferredTerminalRenders];
  paneRecords.deferredTerminalRenders.clear();
  for (const id of deferred) scheduleTerminalRender(id);
  renderWorkspaceSafely(true);
}

const measuringCanvas = document.createElement("canvas");

function measureTerminalMetrics(terminal) {
  const style = window.getComputedStyle(terminal);
  const font = style.font || "16px/18px Consolas, monospace";
  const customWidth = parseFloat(style.getPropertyValue("--term-cell-width"));
  const customHeight = parseFloat(style.getPropertyValue("--term-row-height"));
  let cellWidth = customWidth > 0 ? customWidth : paneRecords.terminalMetrics.cellWidth || 9;
  let rowHeight = customHeight > 0 ? customHeight : parseFloat(style.lineHeight) || paneRecords.terminalMetrics.rowHeight || 18;
  const context = measuringCanvas.getContext("2d");
  if (context) {
    context.font = font;
    const metrics = context.measureText("MMMMMMMMMM");
    if (metrics.width > 0) cellWidth = metrics.width / 10;
    const glyphHeight = (metrics.actualBoundingBoxAscent || 0) + (metrics.actualBoundingBoxDescent || 0);
    rowHeight = Math.max(rowHeight, Math.ceil(glyphHeight + 3));
  }
  cellWidth = Math.min(18, Math.max(7, cellWidth));
  rowHeight = Math.min(28, Math.max(16, rowHeight));
  paneRecords.terminalMetrics = { cellWidth, rowHeight };
  // A change on the root restyles every cell of every pane: written only when it is one.
  const root = document.documentElement.style;
  if (root.getPropertyValue("--measured-term-cell-width") !== cellWidth + "px") {
    root.setProperty("--measured-term-cell-width", cellWidth + "px");
  }
  if (root.getPropertyValue("--measured-term-row-height") !== rowHeight + "px") {
    root.setProperty("--measured-term-row-height", rowHeight + "px");
  }
  return paneRecords.terminalMetrics;
}

// The terminal's margin below its last row. What is left of the pane's height below the last whole
// row is added to it: at the bottom of the history the view then holds exactly the rows reported to
// the session, and a full-screen program's screen shows nothing of the scroll-back above it.
const TERMINAL_BOTTOM_MARGIN_PX = 12;

function terminalGridSize(terminal) {
  if (!terminal) return { columns: 40, rows: 10, bottomMargin: TERMINAL_BOTTOM_MARGIN_PX };
  const metrics = measureTerminalMetrics(terminal);
  const style = window.getComputedStyle(terminal);
  const px = (value) => parseFloat(value) || 0;
  const width = Math.max(160, terminal.clientWidth - px(style.paddingLeft) - px(style.paddingRight));
  const height = terminal.clientHeight - px(style.paddingTop) - TERMINAL_BOTTOM_MARGIN_PX;
  const rows = Math.max(8, Math.floor(Math.max(120, height) / metrics.rowHeight));
  return {
    // One column less than fits, so a line that fills the terminal never meets the scroll bar.
    columns: Math.max(20, Math.floor(width / metrics.cellWidth) - 1),
    rows,
    bottomMargin: TERMINAL_BOTTOM_MARGIN_PX + Math.max(0, height - rows * metrics.rowHeight),
  };
}

// Sizes the terminal's bottom margin to its rows; gives the size, or null for a terminal of a hidden
// frame (behind the sign-in screen), which has no size.
function fitTerminalRows(terminal) {
  if (!terminalShown(terminal)) return null;
  const size = terminalGridSize(terminal);
  if (terminal.style.paddingBottom !== size.bottomMargin + "px") terminal.style.paddingBottom = size.bottomMargin + "px";
  return size;
}

function syncVisibleTerminalSizes() {
  // Laid out for the frame's size before they are measured: a frame shown again after the sign-in
  // may still hold panes of another size, which the session would take for a moment.
  renderWorkspaceSafely(false);
  const present = new Set();
  for (const terminal of gridEl.querySelectorAll(".terminal")) {
    const id = terminal.dataset.focus;
    present.add(id);
    const size = fitTerminalRows(terminal);
    if (!size) continue;
    const sent = paneRecords.sentTerminalSizes.get(id);
    if (sent && sent.columns === size.columns && sent.rows === size.rows) continue;
    if (send({ type: "resize", session_id: id, columns: size.columns, rows: size.rows })) {
      paneRecords.sentTerminalSizes.set(id, { columns: size.columns, rows: size.rows });
    }
  }
  for (const id of [...paneRecords.sentTerminalSizes.keys()]) {
    if (!present.has(id)) paneRecords.sentTerminalSizes.delete(id);
  }
}

function queueTerminalSizeSync(delay = 0) {
  clearTimeout(paneRecords.syncSizeTimer);
  clearTimeout(paneRecords.syncSizeBurstTimer);
  paneRecords.syncSizeTimer = setTimeout(() => {
    requestAnimationFrame(() => {
      syncVisibleTerminalSizes();
      paneRecords.syncSizeBurstTimer = setTimeout(() => {
        syncVisibleTerminalSizes();
        paneRecords.syncSizeBurstTimer = setTimeout(syncVisibleTerminalSizes, 220);
      }, 80);
    });
  }, delay);
}
