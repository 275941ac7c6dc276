// Moving through a terminal's history: keeping the reader's place across redraws, fetching older
// lines in steps near the top, the paging keys and the wheel at the ends, and the saved transcript
// shown in place of the terminal above everything the terminal holds.

// The scrolling's own records: when each session last asked for older lines or scrolled a program,
// and the transcript loads under way.
const scrollRecords = {
  lastHistoryRequestAt: new Map(),
  lastProgramScrollInputAt: new Map(),
  expandingSessionHistory: new Set(),
  loadingSessionHistory: new Set(),
};

function forgetGoneScrollRecords(present) {
  dropGoneSessionEntries(scrollRecords, Object.keys(scrollRecords), present);
}

const HISTORY_REQUEST_LIFETIME_MS = 3000;
const PROGRAM_SCROLL_THROTTLE_MS = 120;

function pageStepPx(terminal) {
  return Math.max(24, Math.floor(terminal.clientHeight * 0.85));
}

function maxScrollTop(terminal) {
  return Math.max(0, terminal.scrollHeight - terminal.clientHeight);
}

function storeScrollState(id, terminal, followBottom = nearBottom(terminal)) {
  state.terminalScrollState.set(id, { scrollTop: terminal.scrollTop, followBottom });
}

function transcriptShown(id) {
  const record = state.sessionHistory.get(id);
  return Boolean(record && record.active);
}

function restoreTerminalScrollState(id, terminal) {
  const pending = state.pendingPrependState.get(id);
  const stored = state.terminals.get(id);
  if (pending) {
    if (snapshotNumber(stored && stored.line_offset) >= pending.previousLineOffset) {
      terminal.scrollTop = TerminalView.restingScrollTop({ scrollTop: pending.scrollTop }, terminal);
      storeScrollState(id, terminal, false);
      return;
    }
    terminal.scrollTop = TerminalView.scrollTopAfterOlderLines(pending, terminal.scrollHeight,
      desktopLandingAfterOlderLines(pending.pageUp, pageStepPx(terminal)));
    state.pendingPrependState.delete(id);
    storeScrollState(id, terminal);
    return;
  }
  terminal.scrollTop = TerminalView.restingScrollTop(state.terminalScrollState.get(id), terminal);
}

// Each terminal back at its reader's place, but for one whose earlier lines are on their way.
function restoreShownTerminalsScrollState() {
  for (const terminal of gridEl.querySelectorAll(".terminal")) {
    const id = terminal.dataset.focus;
    if (!state.pendingPrependState.has(id) && terminalShown(terminal)) restoreTerminalScrollState(id, terminal);
  }
}

function requestPreviousTerminalScreen(id, { pageUp = false } = {}) {
  const terminal = terminalElement(id);
  const stored = state.terminals.get(id);
  if (!terminal || !hasOlderLines(stored) || state.loadingHistory.has(id)) return false;
  const now = Date.now();
  if (now - (scrollRecords.lastHistoryRequestAt.get(id) || 0) < HISTORY_REQUEST_COOLDOWN_MS) return false;
  scrollRecords.lastHistoryRequestAt.set(id, now);
  state.loadingHistory.add(id);
  const record = {
    scrollTop: terminal.scrollTop, scrollHeight: terminal.scrollHeight,
    previousLineOffset: snapshotNumber(stored.line_offset), requestedAt: now, pageUp,
  };
  state.pendingPrependState.set(id, record);
  if (!requestTerminalSnapshot(id, { expandUp: true })) {
    state.loadingHistory.delete(id);
    state.pendingPrependState.delete(id);
    return false;
  }
  setTimeout(() => {
    if (state.pendingPrependState.get(id) !== record) return;
    state.loadingHistory.delete(id);
    state.pendingPrependState.delete(id);
  }, HISTORY_REQUEST_LIFETIME_MS);
  return true;
}

function loadBoundary(id, terminal, fallback) {
  const stored = state.terminals.get(id);
  if (!stored) return fallback;
  return snapshotNumber(stored.line_offset) * rowHeightPx() + Math.max(48, Math.floor(terminal.clientHeight * 0.75));
}

function sendTerminalViewportKey(id, key, throttleMs = 0) {
  if (throttleMs > 0) {
    const slot = id + ":" + key;
    const now = Date.now();
    if (now - (scrollRecords.lastProgramScrollInputAt.get(slot) ?? -Infinity) < throttleMs) return;
    scrollRecords.lastProgramScrollInputAt.set(slot, now);
  }
  sendInput(id, TERMINAL_VIEWPORT_SEQUENCES[key]);
}

function historyGrowthBoundary(terminal) {
  return Math.max(8, Math.floor(terminal.clientHeight * 0.12), 2 * rowHeightPx());
}

// Grows the transcript upwards when the view is at its top; true when a growth started or is under way.
function growTranscriptAtTop(id, terminal) {
  const record = state.sessionHistory.get(id);
  if (!record || !record.active || terminal.scrollTop > historyGrowthBoundary(terminal) || record.fromLine <= 0) {
    return false;
  }
  if (scrollRecords.expandingSessionHistory.has(id)) return true;
  return expandSessionHistoryUp(id);
}

function attachTerminalScrollHandlers(terminal, id) {
  terminal.addEventListener("scroll", () => {
    if (!terminal.isConnected) return;
    storeScrollState(id, terminal);
    if (transcriptShown(id)) {
      growTranscriptAtTop(id, terminal);
      return;
    }
    const stored = state.terminals.get(id);
    if (hasOlderLines(stored) && terminal.scrollTop <= loadBoundary(id, terminal, 8)) {
      requestPreviousTerminalScreen(id);
    } else if (nearBottom(terminal, 12) && hasNewerLines(stored)) {
      requestTerminalSnapshot(id, { tail: true });
    }
  }, { passive: true });
  terminal.addEventListener("wheel", (event) => handleTerminalWheel(event, terminal, id), { passive: false });
}

function handleTerminalWheel(event, terminal, id) {
  const up = event.deltaY < 0;
  const down = event.deltaY > 0;
  if (transcriptShown(id)) {
    if (up && terminal.scrollTop <= historyGrowthBoundary(terminal)) {
      if (growTranscriptAtTop(id, terminal)) event.preventDefault();
    } else if (down && nearBottom(terminal, 2)) {
      event.preventDefault();
      closeSessionHistory(id);
    }
    return;
  }
  const stored = state.terminals.get(id);
  const boundary = loadBoundary(id, terminal, Math.max(24, Math.floor(terminal.clientHeight * 0.22)));
  if (up && hasOlderLines(stored) && terminal.scrollTop <= boundary) {
    if (requestPreviousTerminalScreen(id, { pageUp: true })) event.preventDefault();
  } else if (up && terminal.scrollTop <= 0 && !hasOlderLines(stored)) {
    event.preventDefault();
    openSessionHistory(id, { pageUp: true }).then((opened) => {
      if (!opened) sendTerminalViewportKey(id, "PageUp", PROGRAM_SCROLL_THROTTLE_MS);
    });
  } else if (down && nearBottom(terminal, 2) && !hasNewerLines(stored)) {
    sendTerminalViewportKey(id, "PageDown", PROGRAM_SCROLL_THROTTLE_MS);
    event.preventDefault();
  }
}

function scrollTerminalViewport(id, terminal, direction) {
  const step = pageStepPx(terminal);
  if (transcriptShown(id)) {
    terminal.scrollTop = Math.min(maxScrollTop(terminal), Math.max(0, terminal.scrollTop + (direction === "up" ? -step : step)));
    storeScrollState(id, terminal);
    return;
  }
  const stored = state.terminals.get(id);
  if (direction === "up") {
    terminal.scrollTop = Math.max(0, terminal.scrollTop - step);
    storeScrollState(id, terminal, false);
    if (hasOlderLines(stored) && terminal.scrollTop <= Math.max(48, Math.floor(terminal.clientHeight * 0.75))) {
      requestPreviousTerminalScreen(id, { pageUp: true });
    }
  } else {
    terminal.scrollTop = Math.min(maxScrollTop(terminal), terminal.scrollTop + step);
    storeScrollState(id, terminal);
    if (nearBottom(terminal, 12) && hasNewerLines(stored)) requestTerminalSnapshot(id, { tail: true });
  }
}

// PageUp, PageDown, Home and End move the view while it can move, and reach the program at the ends.
// True when the key was handled here.
function handleTerminalScrollKey(event) {
  if (event.altKey || event.ctrlKey || event.metaKey) return false;
  if (!["PageUp", "PageDown", "Home", "End"].includes(event.key)) return false;
  const id = state.activeSessionId;
  const terminal = id ? terminalElement(id) : null;
  if (!terminal) return false;
  const stored = state.terminals.get(id);
  const transcript = transcriptShown(id);
  const canGoUp = terminal.scrollTop > 0 || hasOlderLines(stored);
  const canGoDown = terminal.scrollTop < terminal.scrollHeight - terminal.clientHeight - 1 || hasNewerLines(stored);
  switch (event.key) {
    case "PageUp":
      event.preventDefault();
      if (transcript) {
        if (!growTranscriptAtTop(id, terminal)) {
          scrollTerminalViewport(id, terminal, "up");
          requestAnimationFrame(() => growTranscriptAtTop(id, terminal));
        }
      } else if (canGoUp) {
        scrollTerminalViewport(id, terminal, "up");
      } else {
        openSessionHistory(id, { pageUp: true }).then((opened) => {
          if (!opened) sendTerminalViewportKey(id, "PageUp");
        });
      }
      return true;
    case "PageDown":
      if (canGoDown) {
        event.preventDefault();
        scrollTerminalViewport(id, terminal, "down");
        return true;
      }
      if (transcript) {
        event.preventDefault();
        closeSessionHistory(id);
        return true;
      }
      return false;
    case "Home":
      event.preventDefault();
      if (transcript) {
        terminal.scrollTop = 0;
        storeScrollState(id, terminal, false);
        growTranscriptAtTop(id, terminal);
      } else if (!canGoUp) {
        openSessionHistory(id, { pageUp: false }).then((opened) => {
          if (!opened) sendTerminalViewportKey(id, "Home");
        });
      } else {
        terminal.scrollTop = 0;
        storeScrollState(id, terminal, false);
        requestPreviousTerminalScreen(id, { pageUp: true });
      }
      return true;
    default: // End
      if (transcript) {
        event.preventDefault();
        closeSessionHistory(id);
        return true;
      }
      if (!canGoDown) return false;
      event.preventDefault();
      terminal.scrollTop = terminal.scrollHeight;
      storeScrollState(id, terminal, true);
      requestTerminalSnapshot(id, { tail: true });
      return true;
  }
}

function showSessionHistory(id, pageUp) {
  const record = state.sessionHistory.get(id);
  record.active = true;
  renderTerminalSnapshot(id);
  requestAnimationFrame(() => {
    const terminal = terminalElement(id);
    if (!terminal) return;
    terminal.scrollTop = pageUp ? 0 : terminal.scrollHeight;
    storeScrollState(id, terminal, !pageUp);
  });
}

async function openSessionHistory(id, { pageUp = true } = {}) {
  if (!id || scrollRecords.loadingSessionHistory.has(id)) return false;
  const record = state.sessionHistory.get(id);
  if (record && record.active && pageUp) return expandSessionHistoryUp(id);
  if (record && (record.text || record.lines.length > 0)) {
    showSessionHistory(id, pageUp);
    return true;
  }
  scrollRecords.loadingSessionHistory.add(id);
  try {
    const reply = await api("/api/desktop/session-transcript/" + encodeURIComponent(id));
    const text = reply && typeof reply.text === "string" ? reply.text.trim() : "";
    if (!reply || reply.available === false || !text) return false;
    const lines = splitTranscriptLines(text);
    state.sessionHistory.set(id, {
      text, lines, fromLine: Math.max(0, lines.length - transcriptPageLines(terminalPage(id))), toLine: lines.length,
      active: false,
    });
    showSessionHistory(id, pageUp);
    return true;
  } catch (error) {
    console.warn(error.message || "session history unavailable");
    return false;
  } finally {
    scrollRecords.loadingSessionHistory.delete(id);
  }
}

function expandSessionHistoryUp(id) {
  const record = state.sessionHistory.get(id);
  if (!record || !record.active || record.lines.length === 0 || record.fromLine <= 0) return false;
  if (scrollRecords.expandingSessionHistory.has(id)) return true;
  const terminal = terminalElement(id);
  if (terminal && terminalDrawingBlocked(id, terminal)) return false;
  const scrollTop = terminal ? terminal.scrollTop : 0;
  const scrollHeight = terminal ? terminal.scrollHeight : 0;
  record.fromLine = Math.max(0, record.fromLine - transcriptPageLines(terminalPage(id)));
  scrollRecords.expandingSessionHistory.add(id);
  renderTerminalSnapshot(id);
  requestAnimationFrame(() => {
    const current = terminalElement(id);
    if (current) {
      current.scrollTop = Math.min(maxScrollTop(current), Math.max(0, scrollTop + current.scrollHeight - scrollHeight));
      storeScrollState(id, current, false);
    }
    scrollRecords.expandingSessionHistory.delete(id);
  });
  return true;
}

function closeSessionHistory(id) {
  scrollRecords.expandingSessionHistory.delete(id);
  const record = state.sessionHistory.get(id);
  if (!record || !record.active) return;
  record.active = false;
  state.terminalRenderSignatures.delete(id);
  renderTerminalSnapshot(id);
  requestAnimationFrame(() => {
    const terminal = terminalElement(id);
    if (!terminal) return;
    terminal.scrollTop = terminal.scrollHeight;
    storeScrollState(id, terminal, true);
  });
}
