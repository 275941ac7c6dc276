// Where the reader of each terminal is: the scroll place last seen and whether it followed the newest
// lines, and which scroll places the page gave a terminal itself (a redraw keeping the reader's place),
// which are no move of the reader's.
const DesktopReaderPlace = (() => {
  const place = {
    // session id -> {scrollTop, followBottom}, where its reader was last seen
    terminalScrollState: new Map(),
  };
  // terminal -> the scrollTop this page last gave it: a scroll that lands there is the page's own (a
  // redraw keeping the reader's place), not the reader's, and asks for no lines.
  const placedScrollTops = new WeakMap();

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { ...place };
  }

  // Keeps the readers' places in the terminals of the sessions in `present` only.
  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  function placeScrollTop(terminal, scrollTop) {
    terminal.scrollTop = scrollTop;
    placedScrollTops.set(terminal, terminal.scrollTop);
  }

  function placedByPage(terminal) {
    return placedScrollTops.get(terminal) === terminal.scrollTop;
  }

  // The reader's place last seen in the session's terminal ({scrollTop, followBottom}), if any.
  function recordedPlace(id) {
    return place.terminalScrollState.get(id);
  }

  // Whether the reader of the session's terminal was last seen following its newest lines. A reader not
  // seen yet follows them, as a pane is first drawn at its newest lines: the top of a terminal whose
  // first lines are still to be drawn is no place of a reader's.
  function recordedFollowBottom(id) {
    const recorded = place.terminalScrollState.get(id);
    return !recorded || recorded.followBottom;
  }

  function storeScrollState(id, terminal, followBottom = DesktopTerminalRecords.nearBottom(terminal)) {
    place.terminalScrollState.set(id, { scrollTop: terminal.scrollTop, followBottom });
  }

  // Typing brings the reader back to the newest lines.
  function followTerminalBottom(id) {
    const terminal = DesktopTerminalRecords.terminalElement(id);
    if (terminal) placeScrollTop(terminal, terminal.scrollHeight);
    place.terminalScrollState.set(id, { scrollTop: terminal ? terminal.scrollTop : 0, followBottom: true });
  }

  return {
    sessionRecords, forgetGoneSessions, placeScrollTop, placedByPage, recordedPlace,
    recordedFollowBottom, storeScrollState, followTerminalBottom,
  };
})();
