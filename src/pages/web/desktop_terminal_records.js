// What the panes, the scrolling and the input read of each other: each session's last snapshot and
// terminal element, the terminals' measures, and whether a view is near its bottom.
const DesktopTerminalRecords = (() => {
  const { gridEl } = DesktopFrame;

  const records = {
    // session id -> the snapshot last taken for its pane
    snapshots: new Map(),
    terminalMetrics: { cellWidth: 9, rowHeight: 18 },
  };

  const NEAR_BOTTOM_PX = 24;

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { snapshots: records.snapshots };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // The snapshot last taken for the session's pane, if any.
  function snapshotOf(id) {
    return records.snapshots.get(id);
  }

  function keepSnapshot(id, snapshot) {
    records.snapshots.set(id, snapshot);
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
    sessionRecords, forgetGoneSessions, snapshotOf, keepSnapshot, terminalMetrics, setTerminalMetrics, rowHeightPx,
    nearBottom, terminalElement, terminalShown,
  };
})();
