// Where each story's terminal is scrolled, and which of its session's lines the page watches: the newest
// for a reader following the output, those shown for one scrolled back, and a page of earlier lines above
// them for one who reached the top.
const ControlScroll = (() => {
  const SCROLL = { edgeDistancePx: 24, fallbackLineHeightPx: 18, fallbackTerminalHeightPx: 360 };

  const scroll = {
    // session id -> {scrollTop, followBottom}, where its reader left the terminal
    terminalScroll: new Map(),
    // session id -> time the request for earlier lines went out
    loadingHistory: new Map(),
    // session id -> {scrollTop, scrollHeight} of the terminal when earlier lines were asked for
    pendingPrepend: new Map(),
  };

  // The records kept per session, by name. For the tests.
  function sessionRecords() {
    return scroll;
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  function captureTerminalScroll(sessionId, element) {
    const distanceToBottom = element.scrollHeight - element.clientHeight - element.scrollTop;
    scroll.terminalScroll.set(sessionId, {
      scrollTop: element.scrollTop,
      followBottom: distanceToBottom <= SCROLL.edgeDistancePx,
    });
  }

  // `prependArrived` is set only when the reply to a request for earlier lines has just been drawn;
  // a full re-render meanwhile keeps the recorded place and leaves the pending request alone.
  function restoreTerminalScroll(sessionId, element, prependArrived) {
    const pending = scroll.pendingPrepend.get(sessionId);
    if (prependArrived && pending) {
      element.scrollTop = TerminalView.scrollTopAfterOlderLines(pending, element.scrollHeight,
        ControlWindowLines.controlLandingAfterOlderLines(element.clientHeight));
      scroll.pendingPrepend.delete(sessionId);
      captureTerminalScroll(sessionId, element);
      return;
    }
    element.scrollTop = TerminalView.restingScrollTop(scroll.terminalScroll.get(sessionId), element);
  }

  function lineHeightOf(element) {
    const value = parseFloat(window.getComputedStyle(element).lineHeight);
    return value > 0 ? value : SCROLL.fallbackLineHeightPx;
  }

  function releaseHistoryMark(sessionId) {
    scroll.loadingHistory.delete(sessionId);
    scroll.pendingPrepend.delete(sessionId);
  }

  function historyRequestOutstanding(sessionId) {
    const since = scroll.loadingHistory.get(sessionId);
    if (since === undefined) return false;
    if (TerminalOlderLines.awaited(since, Date.now())) return true;
    releaseHistoryMark(sessionId);
    return false;
  }

  // Watches the session's lines, the one session watched: the newest for a reader following them, else
  // those shown, with a page of earlier ones above them for `earlierLines`.
  function watchLines(sessionId, earlierLines) {
    if (!sessionId) return false;
    if (!earlierLines && historyRequestOutstanding(sessionId)) return false;
    const stored = ControlTerminalRecords.viewOf(sessionId);
    const storedLines = stored && Array.isArray(stored.lines) ? stored.lines.length : 0;
    let lines;
    if (earlierLines && stored && stored.line_offset > 0) {
      const element = ControlFrame.terminalElement(sessionId);
      const height = element && element.clientHeight > 0 ? element.clientHeight : SCROLL.fallbackTerminalHeightPx;
      const lineHeight = element ? lineHeightOf(element) : SCROLL.fallbackLineHeightPx;
      lines = ControlWindowLines.linesWithEarlierPage(stored.line_offset, storedLines,
        ControlWindowLines.historyPageLines(height, lineHeight));
    } else {
      const recorded = scroll.terminalScroll.get(sessionId);
      lines = !stored || !recorded || recorded.followBottom
        ? ControlWindowLines.newestLines()
        : ControlWindowLines.shownLines(stored.line_offset, storedLines);
    }
    return ControlWatches.watchOnly(sessionId, { start_line: lines.startLine, line_count: lines.lineCount });
  }

  // Watches the session's lines where its reader is, and no other session's. True when sent.
  function watchSession(sessionId) {
    return watchLines(sessionId, false);
  }

  function requestPreviousTerminalScreen(sessionId, element) {
    const stored = ControlTerminalRecords.viewOf(sessionId);
    if (!element || !stored || !(stored.line_offset > 0)) return false;
    if (historyRequestOutstanding(sessionId)) return false;
    scroll.loadingHistory.set(sessionId, Date.now());
    scroll.pendingPrepend.set(sessionId, { scrollTop: element.scrollTop, scrollHeight: element.scrollHeight });
    if (watchLines(sessionId, true)) return true;
    releaseHistoryMark(sessionId);
    return false;
  }

  // Whether a view that came for the session is taken: not while earlier lines are awaited and it brings
  // none. One taken answers the request for earlier lines, if one is out.
  function takesView(view) {
    const stored = ControlTerminalRecords.viewOf(view.id);
    if (scroll.pendingPrepend.has(view.id) && stored && view.line_offset >= stored.line_offset) return false;
    scroll.loadingHistory.delete(view.id);
    return true;
  }

  // Replies to requests for earlier lines made on the old connection will never come.
  function forgetHistoryRequests() {
    for (const sessionId of [...scroll.loadingHistory.keys()]) releaseHistoryMark(sessionId);
  }

  // A story's terminal, built anew: its reader's place is kept, and scrolling to its top asks for earlier
  // lines.
  function attachTerminal(sessionId, element) {
    element.addEventListener("scroll", () => {
      // A scroll that lands after the stories were rebuilt belongs to a terminal no longer shown.
      if (!element.isConnected) return;
      captureTerminalScroll(sessionId, element);
      if (element.scrollTop <= SCROLL.edgeDistancePx) requestPreviousTerminalScreen(sessionId, element);
    }, { passive: true });
    element.addEventListener("wheel", (event) => {
      if (event.deltaY < 0 && element.scrollTop <= SCROLL.edgeDistancePx &&
          requestPreviousTerminalScreen(sessionId, element)) {
        event.preventDefault();
      }
    }, { passive: false });
    restoreTerminalScroll(sessionId, element, false);
  }

  return {
    sessionRecords, forgetGoneSessions, captureTerminalScroll, restoreTerminalScroll, watchSession, takesView,
    forgetHistoryRequests, attachTerminal,
  };
})();
