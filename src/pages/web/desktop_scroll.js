// Moving through a terminal's history: keeping the reader's place across redraws, fetching older
// lines in steps near the top, the paging keys and the wheel at the ends, and the saved transcript
// shown in place of the terminal above everything the terminal holds.
const DesktopScroll = (() => {
  // The scrolling's own state: each reader's place, the requests for older lines under way, the
  // transcripts, when each session last asked for older lines or scrolled a program.
  const scrolling = {
    terminalScrollState: new Map(),
    // session id -> the view when older lines were asked for, until they are drawn
    pendingPrependState: new Map(),
    loadingHistory: new Set(),
    sessionHistory: new Map(),
    lastHistoryRequestAt: new Map(),
    // session id -> key -> when it last reached the program; by session, as every record here
    lastProgramScrollInputAt: new Map(),
    // session id -> the part of a wheel notch turned over a full-screen program and not yet sent
    wheelTurn: new Map(),
    // session id -> when the lines at a view that had left the lines drawn were asked for
    linesInViewAskedAt: new Map(),
    expandingSessionHistory: new Set(),
    loadingSessionHistory: new Set(),
  };
  // terminal -> the scrollTop this page last gave it: a scroll that lands there is the page's own (a
  // redraw keeping the reader's place), not the reader's, and asks for no lines.
  const placedScrollTops = new WeakMap();

  function placeScrollTop(terminal, scrollTop) {
    terminal.scrollTop = scrollTop;
    placedScrollTops.set(terminal, terminal.scrollTop);
  }

  function placedByPage(terminal) {
    return placedScrollTops.get(terminal) === terminal.scrollTop;
  }

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   watchTerminal(id, {tail, expandUp}): watches the session's lines; false when not sent
  //   redrawTerminal(id): draws the session's terminal again, changed or not
  //   drawingBlocked(id, terminal): whether a press or a drag in the terminal holds its drawing
  //   sendInput(id, data, {keepView}): sends bytes to the session's program
  let later = {
    watchTerminal: () => false, redrawTerminal: () => {}, drawingBlocked: () => false, sendInput: () => {},
  };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { ...scrolling };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // Keeps the readers' places of the terminals in `present` only.
  function forgetScrollStatesExcept(present) {
    TerminalGoneSessions.dropGoneSessionEntries({ terminalScrollState: scrolling.terminalScrollState }, present);
  }

  // Whether the reader of the session's terminal was last seen following its newest lines.
  function recordedFollowBottom(id) {
    const recorded = scrolling.terminalScrollState.get(id);
    return Boolean(recorded && recorded.followBottom);
  }

  // Whether older lines are on their way for the session.
  function historyLoading(id) {
    return scrolling.loadingHistory.has(id);
  }

  // The request for older lines under way for the session, or null.
  function historyRequestOf(id) {
    return scrolling.loadingHistory.has(id) ? scrolling.pendingPrependState.get(id) || { requestedAt: 0 } : null;
  }

  // A reply has come; the view's place is kept until the older lines are drawn.
  function historyReplyArrived(id) {
    scrolling.loadingHistory.delete(id);
  }

  function dropHistoryRequest(id) {
    scrolling.pendingPrependState.delete(id);
    scrolling.loadingHistory.delete(id);
  }

  // The transcript shown in place of the session's terminal, or null.
  function shownTranscript(id) {
    const record = scrolling.sessionHistory.get(id);
    return record && record.active ? record : null;
  }

  // Lines a page of the session's terminal shows (DesktopWatchLines.terminalPageLines).
  function terminalPage(id) {
    const element = DesktopTerminalRecords.terminalElement(id);
    return DesktopWatchLines.terminalPageLines(element ? element.clientHeight : 0, DesktopTerminalRecords.rowHeightPx());
  }

  // The lines in the view of the session's terminal (DesktopWatchLines.linesInView); none for a terminal
  // not shown, or showing the saved transcript.
  function linesInView(id) {
    const element = DesktopTerminalRecords.terminalElement(id);
    if (!element || !DesktopTerminalRecords.terminalShown(element) || shownTranscript(id)) return null;
    return DesktopWatchLines.linesInView(element.scrollTop, element.clientHeight, DesktopTerminalRecords.rowHeightPx());
  }

  // Whether the view of the session's terminal has left the lines drawn.
  function viewLeftDrawnLines(id) {
    return DesktopWatchLines.viewLeftDrawnLines(DesktopTerminalRecords.viewOf(id), linesInView(id));
  }

  // Typing brings the reader back to the newest lines.
  function followTerminalBottom(id) {
    const terminal = DesktopTerminalRecords.terminalElement(id);
    if (terminal) placeScrollTop(terminal, terminal.scrollHeight);
    scrolling.terminalScrollState.set(id, { scrollTop: terminal ? terminal.scrollTop : 0, followBottom: true });
  }

  const HISTORY_REQUEST_COOLDOWN_MS = 450;
  // An answer for the lines in view that has not come this long after its request is given up.
  const LINES_IN_VIEW_PATIENCE_MS = 1000;
  const PROGRAM_SCROLL_THROTTLE_MS = 120;

  function pageStepPx(terminal) {
    return Math.max(24, Math.floor(terminal.clientHeight * 0.85));
  }

  function maxScrollTop(terminal) {
    return Math.max(0, terminal.scrollHeight - terminal.clientHeight);
  }

  function storeScrollState(id, terminal, followBottom = DesktopTerminalRecords.nearBottom(terminal)) {
    scrolling.terminalScrollState.set(id, { scrollTop: terminal.scrollTop, followBottom });
  }

  function transcriptShown(id) {
    return Boolean(shownTranscript(id));
  }

  function restoreTerminalScrollState(id, terminal) {
    const pending = scrolling.pendingPrependState.get(id);
    const stored = DesktopTerminalRecords.viewOf(id);
    if (pending) {
      if (TerminalView.number(stored && stored.line_offset) >= pending.previousLineOffset) {
        placeScrollTop(terminal, TerminalView.restingScrollTop({ scrollTop: pending.scrollTop }, terminal));
        storeScrollState(id, terminal, false);
        return;
      }
      placeScrollTop(terminal, TerminalView.scrollTopAfterOlderLines(pending, terminal.scrollHeight,
        DesktopWatchLines.desktopLandingAfterOlderLines(pending.pageUp, pageStepPx(terminal))));
      scrolling.pendingPrependState.delete(id);
      storeScrollState(id, terminal);
    } else {
      placeScrollTop(terminal, TerminalView.restingScrollTop(scrolling.terminalScrollState.get(id), terminal));
    }
    // The view may have moved on while the lines at it were on their way, or the lines drawn may have
    // left the view (a cleared history). Output drawn in place under the reader asks for nothing.
    scrolling.linesInViewAskedAt.delete(id);
    requestLinesInView(id);
  }

  // Asks for the lines at the view when it has left the lines drawn (a jump to the top or the middle of
  // a long history, a drag of the scroll bar), one request at a time: the next once the answer is drawn
  // or has had its time. True when asked.
  function requestLinesInView(id) {
    const askedAt = scrolling.linesInViewAskedAt.get(id);
    if (askedAt !== undefined && Date.now() - askedAt < LINES_IN_VIEW_PATIENCE_MS) return false;
    if (!viewLeftDrawnLines(id) || !later.watchTerminal(id)) return false;
    scrolling.linesInViewAskedAt.set(id, Date.now());
    return true;
  }

  // Each terminal back at its reader's place, but for one whose earlier lines are on their way.
  function restoreShownTerminalsScrollState() {
    for (const terminal of DesktopFrame.gridEl.querySelectorAll(".terminal")) {
      const id = terminal.dataset.focus;
      if (!scrolling.pendingPrependState.has(id) && DesktopTerminalRecords.terminalShown(terminal)) {
        restoreTerminalScrollState(id, terminal);
      }
    }
  }

  function requestPreviousTerminalScreen(id, { pageUp = false } = {}) {
    const terminal = DesktopTerminalRecords.terminalElement(id);
    const stored = DesktopTerminalRecords.viewOf(id);
    if (!terminal || !TerminalView.hasOlderLines(stored) || scrolling.loadingHistory.has(id)) return false;
    const now = Date.now();
    if (now - (scrolling.lastHistoryRequestAt.get(id) || 0) < HISTORY_REQUEST_COOLDOWN_MS) return false;
    scrolling.lastHistoryRequestAt.set(id, now);
    scrolling.loadingHistory.add(id);
    const record = {
      scrollTop: terminal.scrollTop, scrollHeight: terminal.scrollHeight,
      previousLineOffset: TerminalView.number(stored.line_offset), requestedAt: now, pageUp,
    };
    scrolling.pendingPrependState.set(id, record);
    if (!later.watchTerminal(id, { expandUp: true })) {
      scrolling.loadingHistory.delete(id);
      scrolling.pendingPrependState.delete(id);
      return false;
    }
    setTimeout(() => {
      if (scrolling.pendingPrependState.get(id) !== record) return;
      scrolling.loadingHistory.delete(id);
      scrolling.pendingPrependState.delete(id);
    }, TerminalOlderLines.PATIENCE_MS);
    return true;
  }

  // The reader moved while older lines were on their way: they land where the reader is now, not where
  // they were asked for (a drag of the scroll bar to the top passes several places on its way).
  function keepPlaceForOlderLines(id, terminal) {
    const pending = scrolling.pendingPrependState.get(id);
    // The scroll of the page-up or Home that asked for them is not a move of its own.
    if (!pending || pending.scrollTop === terminal.scrollTop) return;
    pending.scrollTop = terminal.scrollTop;
    pending.scrollHeight = terminal.scrollHeight;
    pending.pageUp = false;
  }

  function loadBoundary(id, terminal, fallback) {
    const stored = DesktopTerminalRecords.viewOf(id);
    if (!stored) return fallback;
    const aboveShown = TerminalView.number(stored.line_offset) * DesktopTerminalRecords.rowHeightPx();
    return aboveShown + Math.max(48, Math.floor(terminal.clientHeight * 0.75));
  }

  // Sent without moving the view, at once: what changes is the program's own.
  function sendTerminalViewportKey(id, key, throttleMs = 0) {
    const stored = DesktopTerminalRecords.viewOf(id);
    if (!DesktopKeys.programPagesItself(stored)) return;
    if (throttleMs > 0) {
      if (!scrolling.lastProgramScrollInputAt.has(id)) scrolling.lastProgramScrollInputAt.set(id, new Map());
      const sentAt = scrolling.lastProgramScrollInputAt.get(id);
      const now = Date.now();
      if (now - (sentAt.get(key) ?? -Infinity) < throttleMs) return;
      sentAt.set(key, now);
    }
    later.sendInput(id, DesktopKeys.viewportKeyBytes(key, stored), { keepView: true });
  }

  const WHEEL_NOTCH_PX = 100;
  const WHEEL_NOTCH_LINES = 3;
  const ARROWS_PER_NOTCH = 3;

  // The wheel over a full-screen program that asked for no mouse reports sends it the arrows, three a
  // notch, as xterm's alternate scroll does; a turn smaller than a notch is kept for the next.
  function sendWheelArrows(id, event) {
    const notch = event.deltaMode === 1 ? WHEEL_NOTCH_LINES : event.deltaMode === 2 ? 1 : WHEEL_NOTCH_PX;
    const previous = scrolling.wheelTurn.get(id) || 0;
    const turn = (Math.sign(previous) === Math.sign(event.deltaY) ? previous : 0) + event.deltaY / notch;
    const notches = Math.trunc(turn);
    scrolling.wheelTurn.set(id, turn - notches);
    if (notches === 0) return;
    const arrow = DesktopKeys.viewportKeyBytes(notches < 0 ? "ArrowUp" : "ArrowDown", DesktopTerminalRecords.viewOf(id));
    later.sendInput(id, arrow.repeat(Math.abs(notches) * ARROWS_PER_NOTCH), { keepView: true });
  }

  function historyGrowthBoundary(terminal) {
    return Math.max(8, Math.floor(terminal.clientHeight * 0.12), 2 * DesktopTerminalRecords.rowHeightPx());
  }

  // Grows the transcript upwards when the view is at its top; true when a growth started or is under way.
  function growTranscriptAtTop(id, terminal) {
    const record = scrolling.sessionHistory.get(id);
    if (!record || !record.active || terminal.scrollTop > historyGrowthBoundary(terminal) || record.fromLine <= 0) {
      return false;
    }
    if (scrolling.expandingSessionHistory.has(id)) return true;
    return expandSessionHistoryUp(id);
  }

  function attachTerminalScrollHandlers(terminal, id) {
    terminal.addEventListener("scroll", () => {
      if (!terminal.isConnected) return;
      const recorded = scrolling.terminalScrollState.get(id);
      storeScrollState(id, terminal);
      if (transcriptShown(id)) {
        growTranscriptAtTop(id, terminal);
        return;
      }
      // Only the reader's own moves ask for lines: the page keeping the place under new output does not.
      if (placedByPage(terminal)) return;
      keepPlaceForOlderLines(id, terminal);
      const stored = DesktopTerminalRecords.viewOf(id);
      if (requestLinesInView(id)) return;
      const movedUp = !recorded || terminal.scrollTop < recorded.scrollTop;
      if (movedUp && TerminalView.hasOlderLines(stored) && terminal.scrollTop <= loadBoundary(id, terminal, 8)) {
        requestPreviousTerminalScreen(id);
      } else if (DesktopTerminalRecords.nearBottom(terminal, 12) && TerminalView.hasNewerLines(stored)) {
        later.watchTerminal(id, { tail: true });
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
      } else if (down && DesktopTerminalRecords.nearBottom(terminal, 2)) {
        event.preventDefault();
        closeSessionHistory(id);
      }
      return;
    }
    const stored = DesktopTerminalRecords.viewOf(id);
    if (stored && stored.alternate_screen === true) {
      event.preventDefault();
      sendWheelArrows(id, event);
      return;
    }
    const boundary = loadBoundary(id, terminal, Math.max(24, Math.floor(terminal.clientHeight * 0.22)));
    if (up && TerminalView.hasOlderLines(stored) && terminal.scrollTop <= boundary) {
      if (requestPreviousTerminalScreen(id, { pageUp: true })) event.preventDefault();
    } else if (up && terminal.scrollTop <= 0 && !TerminalView.hasOlderLines(stored)) {
      event.preventDefault();
      openSessionHistory(id, { pageUp: true });
    } else if (down && DesktopTerminalRecords.nearBottom(terminal, 2) && !TerminalView.hasNewerLines(stored)) {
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
    const stored = DesktopTerminalRecords.viewOf(id);
    if (direction === "up") {
      terminal.scrollTop = Math.max(0, terminal.scrollTop - step);
      storeScrollState(id, terminal, false);
      if (TerminalView.hasOlderLines(stored) && terminal.scrollTop <= Math.max(48, Math.floor(terminal.clientHeight * 0.75))) {
        requestPreviousTerminalScreen(id, { pageUp: true });
      }
    } else {
      terminal.scrollTop = Math.min(maxScrollTop(terminal), terminal.scrollTop + step);
      storeScrollState(id, terminal);
      if (DesktopTerminalRecords.nearBottom(terminal, 12) && TerminalView.hasNewerLines(stored)) {
        later.watchTerminal(id, { tail: true });
      }
    }
  }

  // PageUp, PageDown, Home and End that move the view (DesktopKeys.keyAction); above the top, PageUp and
  // Home open the saved transcript. True when the key was handled here.
  function handleTerminalScrollKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return false;
    if (!["PageUp", "PageDown", "Home", "End"].includes(event.key)) return false;
    const id = DesktopActivePane.activeSessionId();
    const terminal = id ? DesktopTerminalRecords.terminalElement(id) : null;
    if (!terminal) return false;
    const stored = DesktopTerminalRecords.viewOf(id);
    const transcript = transcriptShown(id);
    const canGoUp = terminal.scrollTop > 0 || TerminalView.hasOlderLines(stored);
    const canGoDown = terminal.scrollTop < terminal.scrollHeight - terminal.clientHeight - 1 || TerminalView.hasNewerLines(stored);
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
          openSessionHistory(id, { pageUp: true });
        }
        return true;
      case "PageDown":
        event.preventDefault();
        if (canGoDown) scrollTerminalViewport(id, terminal, "down");
        else if (transcript) closeSessionHistory(id);
        return true;
      case "Home":
        event.preventDefault();
        if (transcript) {
          showTranscriptStart(id, terminal);
        } else if (!canGoUp) {
          openSessionHistory(id, { pageUp: false });
        } else {
          terminal.scrollTop = 0;
          storeScrollState(id, terminal, false);
          requestPreviousTerminalScreen(id, { pageUp: true });
        }
        return true;
      default: // End
        event.preventDefault();
        if (transcript) {
          closeSessionHistory(id);
        } else if (canGoDown) {
          terminal.scrollTop = terminal.scrollHeight;
          storeScrollState(id, terminal, true);
          later.watchTerminal(id, { tail: true });
        }
        return true;
    }
  }

  function showSessionHistory(id, pageUp) {
    const record = scrolling.sessionHistory.get(id);
    record.active = true;
    later.redrawTerminal(id);
    requestAnimationFrame(() => {
      const terminal = DesktopTerminalRecords.terminalElement(id);
      if (!terminal) return;
      terminal.scrollTop = pageUp ? 0 : terminal.scrollHeight;
      storeScrollState(id, terminal, !pageUp);
    });
  }

  async function openSessionHistory(id, { pageUp = true } = {}) {
    if (!id || scrolling.loadingSessionHistory.has(id)) return false;
    const record = scrolling.sessionHistory.get(id);
    if (record && record.active && pageUp) return expandSessionHistoryUp(id);
    if (record && (record.text || record.lines.length > 0)) {
      showSessionHistory(id, pageUp);
      return true;
    }
    scrolling.loadingSessionHistory.add(id);
    try {
      const reply = await DesktopFrame.api("/api/desktop/session-transcript/" + encodeURIComponent(id));
      const text = reply && typeof reply.text === "string" ? reply.text.trim() : "";
      if (!reply || reply.available === false || !text) return false;
      const lines = DesktopSessionTranscript.splitTranscriptLines(text);
      scrolling.sessionHistory.set(id, {
        text, lines, toLine: lines.length, active: false,
        fromLine: Math.max(0, lines.length - DesktopSessionTranscript.transcriptPageLines(terminalPage(id))),
      });
      showSessionHistory(id, pageUp);
      return true;
    } catch (error) {
      console.warn(error.message || "session history unavailable");
      return false;
    } finally {
      scrolling.loadingSessionHistory.delete(id);
    }
  }

  // The transcript from its first line, drawn whole, its top in view.
  function showTranscriptStart(id, terminal) {
    scrolling.sessionHistory.get(id).fromLine = 0;
    later.redrawTerminal(id);
    terminal.scrollTop = 0;
    storeScrollState(id, terminal, false);
  }

  function expandSessionHistoryUp(id) {
    const record = scrolling.sessionHistory.get(id);
    if (!record || !record.active || record.lines.length === 0 || record.fromLine <= 0) return false;
    if (scrolling.expandingSessionHistory.has(id)) return true;
    const terminal = DesktopTerminalRecords.terminalElement(id);
    if (terminal && later.drawingBlocked(id, terminal)) return false;
    const scrollTop = terminal ? terminal.scrollTop : 0;
    const scrollHeight = terminal ? terminal.scrollHeight : 0;
    record.fromLine = Math.max(0, record.fromLine - DesktopSessionTranscript.transcriptPageLines(terminalPage(id)));
    scrolling.expandingSessionHistory.add(id);
    later.redrawTerminal(id);
    requestAnimationFrame(() => {
      const current = DesktopTerminalRecords.terminalElement(id);
      if (current) {
        current.scrollTop = Math.min(maxScrollTop(current), Math.max(0, scrollTop + current.scrollHeight - scrollHeight));
        storeScrollState(id, current, false);
      }
      scrolling.expandingSessionHistory.delete(id);
    });
    return true;
  }

  function closeSessionHistory(id) {
    scrolling.expandingSessionHistory.delete(id);
    const record = scrolling.sessionHistory.get(id);
    if (!record || !record.active) return;
    record.active = false;
    later.redrawTerminal(id);
    requestAnimationFrame(() => {
      const terminal = DesktopTerminalRecords.terminalElement(id);
      if (!terminal) return;
      terminal.scrollTop = terminal.scrollHeight;
      storeScrollState(id, terminal, true);
    });
  }

  return {
    wire, sessionRecords, forgetGoneSessions, forgetScrollStatesExcept, recordedFollowBottom, historyLoading,
    historyRequestOf, historyReplyArrived, dropHistoryRequest, shownTranscript, linesInView, followTerminalBottom,
    storeScrollState, restoreTerminalScrollState, restoreShownTerminalsScrollState, attachTerminalScrollHandlers,
    handleTerminalScrollKey, closeSessionHistory,
  };
})();
