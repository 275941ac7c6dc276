// The sessions the desktop page watches: those of the shown panes, each at the lines its reader wants
// (the newest for one following them, a step of older lines, or those at the reader's view); the gateway
// pushes them as they change (TerminalWatches). A hidden pane costs no pushes.
const DesktopPaneWatches = (() => {
  // Changes that did not fit the view kept ask for the whole view again, the older lines with it when
  // they were on their way, as the unwatch drops that request too.
  const watches = TerminalWatches.create({
    send: DesktopFrame.send,
    watchAgain: (id) => watchTerminal(id, { expandUp: DesktopOlderLines.historyLoading(id) }),
  });

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return watches.sessionRecords();
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // A new connection watches nothing yet.
  function forgetWatches() {
    watches.forgetAll();
  }

  function sessionVisibleLines(sessionId) {
    const element = DesktopTerminalRecords.terminalElement(sessionId);
    return DesktopWatchLines.visibleLineCount(element ? element.clientHeight : 0, DesktopTerminalRecords.rowHeightPx());
  }

  // Watches the session's lines: the newest (`tail`, or a reader following them), a step of older lines
  // above those kept (`expandUp`), else the lines at the reader's view; `unlessWatched` as
  // TerminalWatches takes it. True when sent.
  function watchTerminal(id, { tail = false, expandUp = false, unlessWatched = false } = {}) {
    if (!id) return false;
    if (!expandUp && DesktopOlderLines.historyLoading(id)) return false;
    const stored = DesktopTerminalRecords.viewOf(id);
    const follow = tail || !stored || DesktopReaderPlace.recordedFollowBottom(id);
    const lines = DesktopWatchLines.watchLines(stored, sessionVisibleLines(id),
      { expandUp, follow, reader: follow ? null : DesktopLinesInView.linesInView(id) });
    return watches.watch(id, lines, { unlessWatched });
  }

  // The shown panes' sessions are watched, the others not.
  function watchShownSessions() {
    const shown = new Set(DesktopActivePane.shownWindows().map((entry) => entry.session_id));
    watches.unwatchAllBut(shown);
    for (const id of shown) {
      if (!watches.watching(id)) watchTerminal(id);
    }
  }

  // `full`: every shown pane is watched again, at the lines its reader is at (a new connection, a
  // resize, the window's focus); else only those not watched yet. A reader scrolled up keeps its place:
  // its lines are pushed as they change, and with them a history that was cleared under it.
  function watchShownTerminals(full) {
    if (DesktopFrame.workspaceWindows().length === 0) {
      DesktopFrame.send({ type: "workspace" });
      return;
    }
    DesktopTerminalSizes.syncVisibleTerminalSizes();
    if (!full) {
      watchShownSessions();
      return;
    }
    for (const entry of DesktopActivePane.shownWindows()) {
      if (!DesktopOlderLines.historyLoading(entry.session_id)) watchTerminal(entry.session_id);
    }
  }

  return {
    sessionRecords, forgetGoneSessions, forgetWatches, watchTerminal, watchShownSessions, watchShownTerminals,
    take: watches.take,
  };
})();
