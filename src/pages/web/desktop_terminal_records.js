// What the panes, the scrolling and the input read of each other: each session's last view and
// terminal element, the terminals' measures, a view's page step and whether it is near its bottom.
const DesktopTerminalRecords = (() => {
  const { gridEl } = DesktopFrame;

  const records = {
    // session id -> the view last taken for its pane
    views: new Map(),
    terminalMetrics: { cellWidth: 9, rowHeight: 18 },
  };

  const NEAR_BOTTOM_PX = 24;

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { views: records.views };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // The view last taken for the session's pane, if any.
  function viewOf(id) {
    return records.views.get(id);
  }

  function keepView(id, view) {
    records.views.set(id, view);
  }

  // The cell width and row height last measured.
  function terminalMetrics() {
    return records.terminalMetrics;
  }

  function setTerminalMetrics(metrics) {
    records.terminalMetrics = metrics;
  }

  function rowHeightPx() {
    return Math.max(12, records.terminalMetrics.rowHeight || 18);
  }

  function nearBottom(element, distance = NEAR_BOTTOM_PX) {
    return element.scrollHeight - element.clientHeight - element.scrollTop <= distance;
  }

  function maxScrollTop(terminal) {
    return Math.max(0, terminal.scrollHeight - terminal.clientHeight);
  }

  // How far a paging key moves the terminal's view: most of a page, so a line of it stays in view.
  function pageStepPx(terminal) {
    return Math.max(24, Math.floor(terminal.clientHeight * 0.85));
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

  return {
    sessionRecords, forgetGoneSessions, viewOf, keepView, terminalMetrics, setTerminalMetrics, rowHeightPx,
    nearBottom, maxScrollTop, pageStepPx, terminalElement, terminalShown,
  };
})();
