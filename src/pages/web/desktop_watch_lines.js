// Which lines of a session the desktop page watches, and which views pushed it keeps.
const DesktopWatchLines = (() => {
  const INITIAL_TERMINAL_LINES = 32;
  const PREPEND_TERMINAL_LINES = 96;
  const MAX_TERMINAL_RENDER_LINES = 960;

  // Lines a terminal of `clientHeight` px shows at once, with a margin.
  function terminalPageLines(clientHeight, rowHeight) {
    return Math.max(24, Math.ceil(TerminalView.number(clientHeight) / rowHeight) + 2);
  }

  function visibleLineCount(clientHeight, rowHeight) {
    return Math.max(INITIAL_TERMINAL_LINES, terminalPageLines(clientHeight, rowHeight) + 4);
  }

  // The lines in a terminal's view ({firstLine, lineCount}): the spacer above the lines drawn stands
  // for the lines before them, one row each, so the view's place says which lines it shows.
  function linesInView(scrollTop, clientHeight, rowHeight) {
    return {
      firstLine: Math.max(0, Math.floor(TerminalView.number(scrollTop) / rowHeight)),
      lineCount: Math.max(1, Math.ceil(TerminalView.number(clientHeight) / rowHeight)),
    };
  }

  // Whether the reader's view (`reader`, from linesInView) has left the lines of the stored view.
  function viewLeftDrawnLines(stored, reader) {
    return Boolean(stored && reader) && !TerminalView.readerInWindow(TerminalView.shownWindow(stored), reader);
  }

  // The `start_line` and `line_count` of a watch. `stored` is the session's last accepted
  // view (or none); `expandUp` asks for a step of older lines above it (as many as shown, up to
  // PREPEND_TERMINAL_LINES, never fewer than visibleLines), `follow` for the newest lines; `reader`, the
  // lines in view, for the lines there when the view has left the ones drawn.
  function watchLines(stored, visibleLines, { expandUp = false, follow = false, reader = null } = {}) {
    const shown = TerminalView.shownWindow(stored);
    const step = expandUp
      ? Math.max(visibleLines, Math.min(PREPEND_TERMINAL_LINES, Math.max(TerminalView.lineCount(stored), visibleLines)))
      : 0;
    const lines = TerminalView.windowToAsk(shown,
      { follow, reader, least: visibleLines, most: MAX_TERMINAL_RENDER_LINES, earlierLines: step });
    return { start_line: lines.startLine, line_count: lines.lineCount };
  }

  // Whether an arriving view replaces the stored one. Answers overtake each other: a view of the newest lines
  // must neither undo a scroll-back in flight nor take the lines from a reader of older lines. The view
  // stays where it is whatever is drawn, so newer lines are taken when they hold the view, or when the
  // stored ones do not either.
  //   history: the scroll-back request in flight ({requestedAt}) or none
  //   followsBottom: whether the terminal follows the newest lines
  //   reader: the lines in view (linesInView), or none
  // Gives {accept, giveUpHistory}: giveUpHistory ends a scroll-back wait that has lasted too long.
  function viewAcceptance({ stored, incoming, history, followsBottom, reader = null, now }) {
    const incomingOffset = TerminalView.number(incoming && incoming.line_offset);
    // A history that holds fewer lines than before was cleared (ED 3): what the reader sees is gone.
    if (stored && TerminalView.number(incoming && incoming.total_lines) < TerminalView.number(stored.total_lines)) {
      return { accept: true, giveUpHistory: Boolean(history) };
    }
    if (history && stored) {
      if (incomingOffset >= TerminalView.number(stored.line_offset)) {
        return { accept: false, giveUpHistory: !TerminalOlderLines.awaited(history.requestedAt, now) };
      }
      return { accept: true, giveUpHistory: false };
    }
    const holdsView = (view) => reader !== null && TerminalView.readerInWindow(TerminalView.shownWindow(view), reader);
    if (!history && stored && incomingOffset > TerminalView.number(stored.line_offset) && !followsBottom &&
        (reader === null || (holdsView(stored) && !holdsView(incoming)))) {
      return { accept: false, giveUpHistory: false };
    }
    return { accept: true, giveUpHistory: false };
  }

  // The cursor is drawn as its cell comes, in swapped colours: the cells' looks hold it already.
  const DESKTOP_DRAWING = { cursor: false };

  function viewSignature(view) {
    return TerminalView.signature(view, DESKTOP_DRAWING);
  }

  // After older lines arrive the lines read stay in place; a page-up moves a page above them
  // (TerminalView.scrollTopAfterOlderLines).
  function desktopLandingAfterOlderLines(pageUp, pageStep) {
    return { stepBack: pageUp ? pageStep : 0 };
  }

  return {
    terminalPageLines, visibleLineCount, linesInView, viewLeftDrawnLines, watchLines,
    viewAcceptance, viewSignature, desktopLandingAfterOlderLines,
  };
})();
