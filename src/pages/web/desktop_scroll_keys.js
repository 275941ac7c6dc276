// PageUp, PageDown, Home and End when they move the active terminal's view (DesktopKeys.keyAction): a
// page at a time, or to the ends of the history, asking for the lines they reach; above the top, PageUp
// and Home open the saved transcript, and past its bottom the terminal comes back.
const DesktopScrollKeys = (() => {
  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   watchTerminal(id, {tail}): watches the session's lines; false when not sent
  let later = { watchTerminal: () => false };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  function scrollTerminalViewport(id, terminal, direction) {
    const step = DesktopTerminalRecords.pageStepPx(terminal);
    const { maxScrollTop } = DesktopTerminalRecords;
    if (DesktopShownTranscript.shownTranscript(id)) {
      terminal.scrollTop = Math.min(maxScrollTop(terminal), Math.max(0, terminal.scrollTop + (direction === "up" ? -step : step)));
      DesktopReaderPlace.storeScrollState(id, terminal);
      return;
    }
    const stored = DesktopTerminalRecords.viewOf(id);
    if (direction === "up") {
      terminal.scrollTop = Math.max(0, terminal.scrollTop - step);
      DesktopReaderPlace.storeScrollState(id, terminal, false);
      if (TerminalView.hasOlderLines(stored) && terminal.scrollTop <= Math.max(48, Math.floor(terminal.clientHeight * 0.75))) {
        DesktopOlderLines.requestPreviousTerminalScreen(id, { pageUp: true });
      }
    } else {
      terminal.scrollTop = Math.min(maxScrollTop(terminal), terminal.scrollTop + step);
      DesktopReaderPlace.storeScrollState(id, terminal);
      if (DesktopTerminalRecords.nearBottom(terminal, 12) && TerminalView.hasNewerLines(stored)) {
        later.watchTerminal(id, { tail: true });
      }
    }
  }

  // True when the key was handled here.
  function handleTerminalScrollKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return false;
    if (!["PageUp", "PageDown", "Home", "End"].includes(event.key)) return false;
    const id = DesktopActivePane.activeSessionId();
    const terminal = id ? DesktopTerminalRecords.terminalElement(id) : null;
    if (!terminal) return false;
    const stored = DesktopTerminalRecords.viewOf(id);
    const transcript = Boolean(DesktopShownTranscript.shownTranscript(id));
    const canGoUp = terminal.scrollTop > 0 || TerminalView.hasOlderLines(stored);
    const canGoDown = terminal.scrollTop < terminal.scrollHeight - terminal.clientHeight - 1 || TerminalView.hasNewerLines(stored);
    switch (event.key) {
      case "PageUp":
        event.preventDefault();
        if (transcript) {
          if (!DesktopShownTranscript.growTranscriptAtTop(id, terminal)) {
            scrollTerminalViewport(id, terminal, "up");
            requestAnimationFrame(() => DesktopShownTranscript.growTranscriptAtTop(id, terminal));
          }
        } else if (canGoUp) {
          scrollTerminalViewport(id, terminal, "up");
        } else {
          DesktopShownTranscript.openSessionHistory(id, { pageUp: true });
        }
        return true;
      case "PageDown":
        event.preventDefault();
        if (canGoDown) scrollTerminalViewport(id, terminal, "down");
        else if (transcript) DesktopShownTranscript.closeSessionHistory(id);
        return true;
      case "Home":
        event.preventDefault();
        if (transcript) {
          DesktopShownTranscript.showTranscriptStart(id, terminal);
        } else if (!canGoUp) {
          DesktopShownTranscript.openSessionHistory(id, { pageUp: false });
        } else {
          terminal.scrollTop = 0;
          DesktopReaderPlace.storeScrollState(id, terminal, false);
          DesktopOlderLines.requestPreviousTerminalScreen(id, { pageUp: true });
        }
        return true;
      default: // End
        event.preventDefault();
        if (transcript) {
          DesktopShownTranscript.closeSessionHistory(id);
        } else if (canGoDown) {
          terminal.scrollTop = terminal.scrollHeight;
          DesktopReaderPlace.storeScrollState(id, terminal, true);
          later.watchTerminal(id, { tail: true });
        }
        return true;
    }
  }

  return { wire, handleTerminalScrollKey };
})();
