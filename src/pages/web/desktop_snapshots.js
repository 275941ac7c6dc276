// Which lines of a session the desktop page asks for, and which answers it keeps.
const DesktopSnapshots = (() => {
  const INITIAL_TERMINAL_LINES = 32;
  const PREPEND_TERMINAL_LINES = 96;
  const MAX_TERMINAL_RENDER_LINES = 960;
  // A scroll-back answer that has not come this long after its request no longer holds tail snapshots off.
  const HISTORY_REPLY_PATIENCE_MS = 2500;

  // Lines a terminal of `clientHeight` px shows at once, with a margin.
  function terminalPageLines(clientHeight, rowHeight) {
    return Math.max(24, Math.ceil(TerminalView.number(clientHeight) / rowHeight) + 2);
  }

  function visibleLineCount(clientHeight, rowHeight) {
    return Math.max(INITIAL_TERMINAL_LINES, terminalPageLines(clientHeight, rowHeight) + 4);
  }

  // The `start_line` and `line_count` of a snapshot request. `stored` is the session's last accepted
  // snapshot (or none); `expandUp` asks for a step of older lines above it (as many as shown, up to
  // PREPEND_TERMINAL_LINES, never fewer than visibleLines), `follow` for the newest lines.
  function snapshotRequestLines(stored, visibleLines, { expandUp = false, follow = false } = {}) {
    const shown = TerminalView.shownWindow(stored);
    const step = expandUp
      ? Math.max(visibleLines, Math.min(PREPEND_TERMINAL_LINES, Math.max(TerminalView.lineCount(stored), visibleLines)))
      : 0;
    const lines = TerminalView.windowToAsk(shown,
      { follow, least: visibleLines, most: MAX_TERMINAL_RENDER_LINES, earlierLines: step });
    return { start_line: lines.startLine, line_count: lines.lineCount };
  }

  // Whether an arriving snapshot replaces the stored one. Answers overtake each other: a tail snapshot
  // must neither undo a scroll-back in flight nor pull down a reader of older lines.
  //   history: the scroll-back request in flight ({requestedAt}) or none
  //   followsBottom: whether the terminal follows the newest lines
  // Gives {accept, giveUpHistory}: giveUpHistory ends a scroll-back wait that has lasted too long.
  function snapshotAcceptance({ stored, incoming, history, followsBottom, now }) {
    const incomingOffset = TerminalView.number(incoming && incoming.line_offset);
    if (history && stored) {
      if (incomingOffset >= TerminalView.number(stored.line_offset)) {
        return { accept: false, giveUpHistory: now - TerminalView.number(history.requestedAt) > HISTORY_REPLY_PATIENCE_MS };
      }
      return { accept: true, giveUpHistory: false };
    }
    if (!history && stored && incomingOffset > TerminalView.number(stored.line_offset) && !followsBottom) {
      return { accept: false, giveUpHistory: false };
    }
    return { accept: true, giveUpHistory: false };
  }

  // This page draws no cursor: a cursor that moves alone is no reason to redraw.
  const DESKTOP_DRAWING = { cursor: false };

  function terminalSnapshotSignature(snapshot) {
    return TerminalView.signature(snapshot, DESKTOP_DRAWING);
  }

  // After older lines arrive the lines read stay in place; a page-up moves a page above them
  // (TerminalView.scrollTopAfterOlderLines).
  function desktopLandingAfterOlderLines(pageUp, pageStep) {
    return { stepBack: pageUp ? pageStep : 0 };
  }

  return {
    terminalPageLines, visibleLineCount, snapshotRequestLines,
    snapshotAcceptance, terminalSnapshotSignature, desktopLandingAfterOlderLines,
  };
})();
