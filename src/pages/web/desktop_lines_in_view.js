// The lines at the reader's view of each terminal, and the request for them when the view has left the
// lines drawn (a jump to the top or the middle of a long history, a drag of the scroll bar): one request
// at a time, the next once the answer is drawn or has had its time.
const DesktopLinesInView = (() => {
  // An answer for the lines in view that has not come this long after its request is given up.
  const LINES_IN_VIEW_PATIENCE_MS = 1000;

  const inView = {
    // session id -> when the lines at a view that had left the lines drawn were asked for
    linesInViewAskedAt: new Map(),
  };

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   watchTerminal(id): watches the lines at the session's view; false when not sent
  let later = { watchTerminal: () => false };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { ...inView };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // The lines in the view of the session's terminal (DesktopWatchLines.linesInView); none for a terminal
  // not shown, or showing the saved transcript.
  function linesInView(id) {
    const element = DesktopTerminalRecords.terminalElement(id);
    if (!element || !DesktopTerminalRecords.terminalShown(element) || DesktopShownTranscript.shownTranscript(id)) return null;
    return DesktopWatchLines.linesInView(element.scrollTop, element.clientHeight, DesktopTerminalRecords.rowHeightPx());
  }

  // Whether the view of the session's terminal has left the lines drawn.
  function viewLeftDrawnLines(id) {
    return DesktopWatchLines.viewLeftDrawnLines(DesktopTerminalRecords.viewOf(id), linesInView(id));
  }

  // Asks for the lines at the view when it has left the lines drawn. True when asked.
  function requestLinesInView(id) {
    const askedAt = inView.linesInViewAskedAt.get(id);
    if (askedAt !== undefined && Date.now() - askedAt < LINES_IN_VIEW_PATIENCE_MS) return false;
    if (!viewLeftDrawnLines(id) || !later.watchTerminal(id)) return false;
    inView.linesInViewAskedAt.set(id, Date.now());
    return true;
  }

  // The lines drawn have changed: whether they hold the view is to be seen afresh.
  function requestLinesInViewAfresh(id) {
    inView.linesInViewAskedAt.delete(id);
    requestLinesInView(id);
  }

  return { wire, sessionRecords, forgetGoneSessions, linesInView, requestLinesInView, requestLinesInViewAfresh };
})();
