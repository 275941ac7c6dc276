// The reader moving through a terminal's history: the scroll and the wheel ask for older lines near the
// top of the lines drawn, the newest ones at the bottom, the lines at a view that left the lines drawn,
// and the saved transcript above everything the terminal holds; each redraw puts the reader back in
// place, or where older lines asked for land.
const DesktopScroll = (() => {
  // PageDown from the wheel at the bottom reaches a program that pages itself at most this often.
  const PROGRAM_SCROLL_THROTTLE_MS = 120;

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   watchTerminal(id, {tail}): watches the session's lines; false when not sent
  let later = { watchTerminal: () => false };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  function restoreTerminalScrollState(id, terminal) {
    const pending = DesktopOlderLines.pendingRequest(id);
    const stored = DesktopTerminalRecords.viewOf(id);
    if (pending) {
      if (TerminalView.number(stored && stored.line_offset) >= pending.previousLineOffset) {
        DesktopReaderPlace.placeScrollTop(terminal, TerminalView.restingScrollTop({ scrollTop: pending.scrollTop }, terminal));
        DesktopReaderPlace.storeScrollState(id, terminal, false);
        return;
      }
      DesktopReaderPlace.placeScrollTop(terminal, TerminalView.scrollTopAfterOlderLines(pending, terminal.scrollHeight,
        DesktopWatchLines.desktopLandingAfterOlderLines(pending.pageUp, DesktopTerminalRecords.pageStepPx(terminal))));
      DesktopOlderLines.olderLinesPlaced(id);
      DesktopReaderPlace.storeScrollState(id, terminal);
    } else {
      DesktopReaderPlace.placeScrollTop(terminal, TerminalView.restingScrollTop(DesktopReaderPlace.recordedPlace(id), terminal));
    }
    // The view may have moved on while the lines at it were on their way, or the lines drawn may have
    // left the view (a cleared history). Output drawn in place under the reader asks for nothing.
    DesktopLinesInView.requestLinesInViewAfresh(id);
  }

  // Each terminal back at its reader's place, but for one whose earlier lines are on their way.
  function restoreShownTerminalsScrollState() {
    for (const terminal of DesktopFrame.gridEl.querySelectorAll(".terminal")) {
      const id = terminal.dataset.focus;
      if (!DesktopOlderLines.pendingRequest(id) && DesktopTerminalRecords.terminalShown(terminal)) {
        restoreTerminalScrollState(id, terminal);
      }
    }
  }

  // Notes where the reader is: older lines on their way land there unless the page put the view there
  // itself (or the saved transcript is shown). A redraw notes it first, as the reader's last scroll may
  // not have reached its handler yet: the redraw would otherwise put the view back where the reader was
  // before it.
  function noteReaderPlace(id, terminal) {
    DesktopReaderPlace.storeScrollState(id, terminal);
    if (!DesktopShownTranscript.shownTranscript(id) && !DesktopReaderPlace.placedByPage(terminal)) {
      DesktopOlderLines.keepPlaceForOlderLines(id, terminal);
    }
  }

  function attachTerminalScrollHandlers(terminal, id) {
    terminal.addEventListener("scroll", () => {
      if (!terminal.isConnected) return;
      const recorded = DesktopReaderPlace.recordedPlace(id);
      noteReaderPlace(id, terminal);
      if (DesktopShownTranscript.shownTranscript(id)) {
        DesktopShownTranscript.growTranscriptAtTop(id, terminal);
        return;
      }
      // Only the reader's own moves ask for lines: the page keeping the place under new output does not.
      if (DesktopReaderPlace.placedByPage(terminal)) return;
      const stored = DesktopTerminalRecords.viewOf(id);
      if (DesktopLinesInView.requestLinesInView(id)) return;
      const movedUp = !recorded || terminal.scrollTop < recorded.scrollTop;
      if (movedUp && TerminalView.hasOlderLines(stored) && terminal.scrollTop <= DesktopOlderLines.loadBoundary(id, terminal, 8)) {
        DesktopOlderLines.requestPreviousTerminalScreen(id);
      } else if (DesktopTerminalRecords.nearBottom(terminal, 12) && TerminalView.hasNewerLines(stored)) {
        later.watchTerminal(id, { tail: true });
      }
    }, { passive: true });
    terminal.addEventListener("wheel", (event) => handleTerminalWheel(event, terminal, id), { passive: false });
  }

  function handleTerminalWheel(event, terminal, id) {
    const up = event.deltaY < 0;
    const down = event.deltaY > 0;
    if (DesktopShownTranscript.shownTranscript(id)) {
      if (up && terminal.scrollTop <= DesktopShownTranscript.historyGrowthBoundary(terminal)) {
        if (DesktopShownTranscript.growTranscriptAtTop(id, terminal)) event.preventDefault();
      } else if (down && DesktopTerminalRecords.nearBottom(terminal, 2)) {
        event.preventDefault();
        DesktopShownTranscript.closeSessionHistory(id);
      }
      return;
    }
    const stored = DesktopTerminalRecords.viewOf(id);
    if (stored && stored.alternate_screen === true) {
      event.preventDefault();
      DesktopProgramScroll.sendWheelArrows(id, event);
      return;
    }
    const boundary = DesktopOlderLines.loadBoundary(id, terminal, Math.max(24, Math.floor(terminal.clientHeight * 0.22)));
    if (up && TerminalView.hasOlderLines(stored) && terminal.scrollTop <= boundary) {
      if (DesktopOlderLines.requestPreviousTerminalScreen(id, { pageUp: true })) event.preventDefault();
    } else if (up && terminal.scrollTop <= 0 && !TerminalView.hasOlderLines(stored)) {
      event.preventDefault();
      DesktopShownTranscript.openSessionHistory(id, { pageUp: true });
    } else if (down && DesktopTerminalRecords.nearBottom(terminal, 2) && !TerminalView.hasNewerLines(stored)) {
      DesktopProgramScroll.sendTerminalViewportKey(id, "PageDown", PROGRAM_SCROLL_THROTTLE_MS);
      event.preventDefault();
    }
  }

  return {
    wire, restoreTerminalScrollState, restoreShownTerminalsScrollState, noteReaderPlace, attachTerminalScrollHandlers,
  };
})();
