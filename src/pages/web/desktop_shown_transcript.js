// The session's saved transcript, shown in place of its terminal above everything the terminal holds:
// fetched when the reader goes past the top of the history, grown upwards a page at a time as they read
// on, and closed at its bottom, where the terminal comes back.
const DesktopShownTranscript = (() => {
  const transcripts = {
    // session id -> {text, lines, fromLine, toLine, active}: the transcript and the lines of it drawn
    sessionHistory: new Map(),
    expandingSessionHistory: new Set(),
    loadingSessionHistory: new Set(),
  };

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   redrawTerminal(id): draws the session's terminal again, changed or not
  //   drawingBlocked(id, terminal): whether a press or a drag in the terminal holds its drawing
  let later = { redrawTerminal: () => {}, drawingBlocked: () => false };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { ...transcripts };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // The transcript shown in place of the session's terminal, or null.
  function shownTranscript(id) {
    const record = transcripts.sessionHistory.get(id);
    return record && record.active ? record : null;
  }

  // Lines a page of the session's terminal shows (DesktopWatchLines.terminalPageLines).
  function terminalPage(id) {
    const element = DesktopTerminalRecords.terminalElement(id);
    return DesktopWatchLines.terminalPageLines(element ? element.clientHeight : 0, DesktopTerminalRecords.rowHeightPx());
  }

  // How near its top a reader of the transcript grows it.
  function historyGrowthBoundary(terminal) {
    return Math.max(8, Math.floor(terminal.clientHeight * 0.12), 2 * DesktopTerminalRecords.rowHeightPx());
  }

  // Grows the transcript upwards when the view is at its top; true when a growth started or is under way.
  function growTranscriptAtTop(id, terminal) {
    const record = transcripts.sessionHistory.get(id);
    if (!record || !record.active || terminal.scrollTop > historyGrowthBoundary(terminal) || record.fromLine <= 0) {
      return false;
    }
    if (transcripts.expandingSessionHistory.has(id)) return true;
    return expandSessionHistoryUp(id);
  }

  function showSessionHistory(id, pageUp) {
    const record = transcripts.sessionHistory.get(id);
    record.active = true;
    later.redrawTerminal(id);
    requestAnimationFrame(() => {
      const terminal = DesktopTerminalRecords.terminalElement(id);
      if (!terminal) return;
      terminal.scrollTop = pageUp ? 0 : terminal.scrollHeight;
      DesktopReaderPlace.storeScrollState(id, terminal, !pageUp);
    });
  }

  async function openSessionHistory(id, { pageUp = true } = {}) {
    if (!id || transcripts.loadingSessionHistory.has(id)) return false;
    const record = transcripts.sessionHistory.get(id);
    if (record && record.active && pageUp) return expandSessionHistoryUp(id);
    if (record && (record.text || record.lines.length > 0)) {
      showSessionHistory(id, pageUp);
      return true;
    }
    transcripts.loadingSessionHistory.add(id);
    try {
      const reply = await DesktopFrame.api("/api/desktop/session-transcript/" + encodeURIComponent(id));
      const text = reply && typeof reply.text === "string" ? reply.text.trim() : "";
      if (!reply || reply.available === false || !text) return false;
      const lines = DesktopSessionTranscript.splitTranscriptLines(text);
      transcripts.sessionHistory.set(id, {
        text, lines, toLine: lines.length, active: false,
        fromLine: Math.max(0, lines.length - DesktopSessionTranscript.transcriptPageLines(terminalPage(id))),
      });
      showSessionHistory(id, pageUp);
      return true;
    } catch (error) {
      console.warn(error.message || "session history unavailable");
      return false;
    } finally {
      transcripts.loadingSessionHistory.delete(id);
    }
  }

  // The transcript from its first line, drawn whole, its top in view.
  function showTranscriptStart(id, terminal) {
    transcripts.sessionHistory.get(id).fromLine = 0;
    later.redrawTerminal(id);
    terminal.scrollTop = 0;
    DesktopReaderPlace.storeScrollState(id, terminal, false);
  }

  function expandSessionHistoryUp(id) {
    const record = transcripts.sessionHistory.get(id);
    if (!record || !record.active || record.lines.length === 0 || record.fromLine <= 0) return false;
    if (transcripts.expandingSessionHistory.has(id)) return true;
    const terminal = DesktopTerminalRecords.terminalElement(id);
    if (terminal && later.drawingBlocked(id, terminal)) return false;
    const scrollTop = terminal ? terminal.scrollTop : 0;
    const scrollHeight = terminal ? terminal.scrollHeight : 0;
    record.fromLine = Math.max(0, record.fromLine - DesktopSessionTranscript.transcriptPageLines(terminalPage(id)));
    transcripts.expandingSessionHistory.add(id);
    later.redrawTerminal(id);
    requestAnimationFrame(() => {
      const current = DesktopTerminalRecords.terminalElement(id);
      if (current) {
        const top = scrollTop + current.scrollHeight - scrollHeight;
        current.scrollTop = Math.min(DesktopTerminalRecords.maxScrollTop(current), Math.max(0, top));
        DesktopReaderPlace.storeScrollState(id, current, false);
      }
      transcripts.expandingSessionHistory.delete(id);
    });
    return true;
  }

  function closeSessionHistory(id) {
    transcripts.expandingSessionHistory.delete(id);
    const record = transcripts.sessionHistory.get(id);
    if (!record || !record.active) return;
    record.active = false;
    later.redrawTerminal(id);
    requestAnimationFrame(() => {
      const terminal = DesktopTerminalRecords.terminalElement(id);
      if (!terminal) return;
      terminal.scrollTop = terminal.scrollHeight;
      DesktopReaderPlace.storeScrollState(id, terminal, true);
    });
  }

  return {
    wire, sessionRecords, forgetGoneSessions, shownTranscript, historyGrowthBoundary, growTranscriptAtTop,
    openSessionHistory, showTranscriptStart, closeSessionHistory,
  };
})();
