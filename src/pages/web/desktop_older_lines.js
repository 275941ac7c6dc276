// Older lines of a terminal's history, asked for in steps as the reader nears the top of the lines
// drawn: one request at a time per session, not more often than a cooldown allows, given up after
// TerminalOlderLines' patience, with the reader's place when it was made, where the lines are to land.
const DesktopOlderLines = (() => {
  const HISTORY_REQUEST_COOLDOWN_MS = 450;

  const older = {
    // session id -> the view when older lines were asked for, until they are drawn
    pendingPrependState: new Map(),
    loadingHistory: new Set(),
    lastHistoryRequestAt: new Map(),
  };

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   watchTerminal(id, {expandUp}): watches the session's lines; false when not sent
  let later = { watchTerminal: () => false };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { ...older };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // Whether older lines are on their way for the session.
  function historyLoading(id) {
    return older.loadingHistory.has(id);
  }

  // The request for older lines under way for the session, or null.
  function historyRequestOf(id) {
    return older.loadingHistory.has(id) ? older.pendingPrependState.get(id) || { requestedAt: 0 } : null;
  }

  // A reply has come; the view's place is kept until the older lines are drawn.
  function historyReplyArrived(id) {
    older.loadingHistory.delete(id);
  }

  function dropHistoryRequest(id) {
    older.pendingPrependState.delete(id);
    older.loadingHistory.delete(id);
  }

  // The view when the older lines on their way or not yet drawn were asked for
  // ({scrollTop, scrollHeight, previousLineOffset, requestedAt, pageUp}), if any.
  function pendingRequest(id) {
    return older.pendingPrependState.get(id);
  }

  // The older lines are drawn and the reader placed among them.
  function olderLinesPlaced(id) {
    older.pendingPrependState.delete(id);
  }

  function requestPreviousTerminalScreen(id, { pageUp = false } = {}) {
    const terminal = DesktopTerminalRecords.terminalElement(id);
    const stored = DesktopTerminalRecords.viewOf(id);
    if (!terminal || !TerminalView.hasOlderLines(stored) || older.loadingHistory.has(id)) return false;
    const now = Date.now();
    if (now - (older.lastHistoryRequestAt.get(id) || 0) < HISTORY_REQUEST_COOLDOWN_MS) return false;
    older.lastHistoryRequestAt.set(id, now);
    older.loadingHistory.add(id);
    const record = {
      scrollTop: terminal.scrollTop, scrollHeight: terminal.scrollHeight,
      previousLineOffset: TerminalView.number(stored.line_offset), requestedAt: now, pageUp,
    };
    older.pendingPrependState.set(id, record);
    if (!later.watchTerminal(id, { expandUp: true })) {
      older.loadingHistory.delete(id);
      older.pendingPrependState.delete(id);
      return false;
    }
    setTimeout(() => {
      if (older.pendingPrependState.get(id) !== record) return;
      older.loadingHistory.delete(id);
      older.pendingPrependState.delete(id);
    }, TerminalOlderLines.PATIENCE_MS);
    return true;
  }

  // The reader moved while older lines were on their way: they land where the reader is now, not where
  // they were asked for (a drag of the scroll bar to the top passes several places on its way).
  function keepPlaceForOlderLines(id, terminal) {
    const pending = older.pendingPrependState.get(id);
    // The scroll of the page-up or Home that asked for them is not a move of its own.
    if (!pending || pending.scrollTop === terminal.scrollTop) return;
    pending.scrollTop = terminal.scrollTop;
    pending.scrollHeight = terminal.scrollHeight;
    pending.pageUp = false;
  }

  // The scroll place at or above which a reader moving up asks for older lines: most of a page below
  // the top of the lines drawn; `fallback` before the session has a view.
  function loadBoundary(id, terminal, fallback) {
    const stored = DesktopTerminalRecords.viewOf(id);
    if (!stored) return fallback;
    const aboveShown = TerminalView.number(stored.line_offset) * DesktopTerminalRecords.rowHeightPx();
    return aboveShown + Math.max(48, Math.floor(terminal.clientHeight * 0.75));
  }

  return {
    wire, sessionRecords, forgetGoneSessions, historyLoading, historyRequestOf, historyReplyArrived, dropHistoryRequest,
    pendingRequest, olderLinesPlaced, requestPreviousTerminalScreen, keepPlaceForOlderLines, loadBoundary,
  };
})();
