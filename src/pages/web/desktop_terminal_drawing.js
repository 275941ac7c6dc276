// A pane's terminal drawn from its session's view: one call, draw(), whatever asks for it (a view
// pushed, the reader moving the view, a selection let go). Draws wait for the next frame, within a
// budget (a pane other than the active one for its turn, ten a second), and for a press or a drag in
// the terminal to end; a held selection moves with its lines.
// Lines that the view keeps from the one drawn keep their elements: a
// cursor that moves alone replaces the rows it left and entered, and output that scrolls only the
// rows new to the view.
const DesktopTerminalDrawing = (() => {
  const drawing = {
    // session id -> the view its terminal draws, with its signature
    drawn: new Map(),
    // sessions to draw in the next frame
    pending: new Set(),
    // sessions whose draw waits for a press, a drag or a selection to end
    deferred: new Set(),
    frame: 0,
    // session id -> when its terminal was last drawn (performance.now())
    drawnAt: new Map(),
    // session id -> the timer of its next draw, for a pane drawn too lately to draw again yet
    later: new Map(),
  };

  // Eight busy panes redrawn in one frame make one long task: a frame draws until its budget is spent
  // and leaves the rest to the next one.
  const DRAW_BUDGET_MS = 4;
  // A pane other than the active one is drawn at most this often: seven flooding panes drawn at every
  // frame kept the page painting, and the echo of a key typed into the active pane waited behind them.
  const OTHER_PANE_DRAW_MS = 100;

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return {
      drawnViews: drawing.drawn, pendingDraws: drawing.pending, deferredDraws: drawing.deferred,
      drawnTimes: drawing.drawnAt, laterDraws: drawing.later,
    };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // Whether nothing waits for a frame to be drawn. For the tests.
  function idle() {
    return drawing.pending.size === 0 && drawing.later.size === 0;
  }

  // A press or a drag under way holds its own terminal's drawing; a selection dragged on into another
  // terminal holds that one through DesktopHeldSelection.
  function blocked(id) {
    return DesktopInput.pressedSessionId() === id;
  }

  function terminalHtml(id) {
    const record = DesktopShownTranscript.shownTranscript(id);
    if (record) return DesktopSessionTranscript.transcriptHtml(record, TerminalTexts.tr("savedTranscriptShown"));
    return DesktopTerminalHtml.terminalViewHtml(DesktopTerminalRecords.viewOf(id));
  }

  // A terminal just made with terminalHtml(id) draws the session's view.
  function noteDrawn(id) {
    const view = DesktopTerminalRecords.viewOf(id);
    if (DesktopShownTranscript.shownTranscript(id) || !view) drawing.drawn.delete(id);
    else drawing.drawn.set(id, { view, signature: DesktopWatchLines.viewSignature(view) });
  }

  // Draws the session's terminal: at the next frame for a change, at once when the reader moved the
  // view (`viewMoved`: the saved transcript shown, grown or closed), which is drawn even unchanged and
  // takes the place of a selection whose lines it cannot keep.
  function draw(id, { viewMoved = false } = {}) {
    if (viewMoved) {
      drawing.drawn.delete(id);
      drawNow(id, true);
      return;
    }
    const wait = id === DesktopActivePane.activeSessionId() ? 0
      : (drawing.drawnAt.get(id) ?? -Infinity) + OTHER_PANE_DRAW_MS - performance.now();
    if (wait > 0) {
      if (!drawing.later.has(id)) {
        drawing.later.set(id, setTimeout(() => {
          // A session gone meanwhile has left the records.
          if (drawing.later.delete(id)) draw(id);
        }, wait));
      }
      return;
    }
    drawing.pending.add(id);
    if (!drawing.frame) drawing.frame = requestAnimationFrame(drawPending);
  }

  // Draws what a press, a drag or a selection held back, once it has gone.
  function drawHeldBack() {
    const deferred = [...drawing.deferred];
    drawing.deferred.clear();
    for (const id of deferred) draw(id);
  }

  // The active pane first: its output answers what the user types. Every reader's place is read
  // before any terminal is written to, and each drawn terminal put back in place after all are drawn:
  // a frame lays the page out once, not twice for each busy pane.
  function drawPending() {
    drawing.frame = 0;
    const started = performance.now();
    const active = DesktopActivePane.activeSessionId();
    const order = drawing.pending.has(active) ? [active, ...[...drawing.pending].filter((id) => id !== active)] : [...drawing.pending];
    order.forEach(noteReaderPlace);
    const selectionEnds = DesktopHeldSelection.selectionEnds();
    const drawn = [];
    for (const id of order) {
      if (performance.now() - started >= DRAW_BUDGET_MS) break;
      drawing.pending.delete(id);
      const terminal = drawRows(id, false, selectionEnds);
      if (terminal) drawn.push([id, terminal]);
    }
    for (const [id, terminal] of drawn) DesktopScroll.restoreTerminalScrollState(id, terminal);
    if (drawing.pending.size > 0) drawing.frame = requestAnimationFrame(drawPending);
  }

  // Whether the terminal's view has left the lines it draws (a jump in a long history).
  function viewLeftDrawnLines(id, terminal) {
    const drawn = DesktopHeldSelection.drawnWindow(terminal);
    const reader = DesktopLinesInView.linesInView(id);
    if (!drawn || !reader) return false;
    const view = DesktopTerminalRecords.viewOf(id);
    const totalLines = TerminalView.number(view && view.total_lines);
    return !TerminalView.readerInWindow({ ...drawn, totalLines }, reader);
  }

  // Draws into a terminal that a selection not held as lines touches (one dragged on from another
  // terminal, the whole terminal selected): the lines wait for it to go, unless the reader moved the
  // view (`viewMoved`, or a view that left the lines drawn), which takes it: true when drawn.
  function drawOverSelection(id, terminal, viewMoved) {
    if (!viewMoved && !viewLeftDrawnLines(id, terminal)) return false;
    terminal.innerHTML = terminalHtml(id);
    return true;
  }

  // Draws the terminal of the held selection, which moves with its lines; false when its lines are
  // gone, and the selection with them.
  function drawHoldingSelection(id, terminal) {
    const totalLines = TerminalView.number(DesktopTerminalRecords.viewOf(id)?.total_lines);
    return DesktopHeldSelection.drawKeeping(terminal, terminalHtml(id), totalLines);
  }

  // Puts the view's lines into the terminal drawn from `drawnView`, keeping the rows of the
  // lines it keeps (DesktopTerminalHtml.keptRows): false, with nothing changed, when it keeps none.
  function redrawChangedRows(terminal, drawnView, view) {
    const text = terminal.querySelector(":scope > .terminal-text[data-line-offset]");
    if (!text || TerminalView.lineCount(view) === 0) return false;
    const oldRows = [...text.children].filter((element) => element.classList.contains("terminal-row"));
    if (oldRows.length !== TerminalView.lineCount(drawnView)) return false;
    const kept = DesktopTerminalHtml.keptRows(drawnView, view);
    if (kept.every((at) => at < 0)) return false;
    const made = elementsOf(kept.map((at, index) => (at < 0 ? DesktopTerminalHtml.lineRowHtml(view, index) : "")).join(""));
    let next = 0;
    const rows = kept.map((at) => (at < 0 ? made[next++] : oldRows[at]));
    const spacers = DesktopTerminalHtml.spacerRows(view);
    const drawnSpacers = DesktopTerminalHtml.spacerRows(drawnView);
    if (rows.length === oldRows.length && spacers.above === drawnSpacers.above && spacers.below === drawnSpacers.below) {
      rows.forEach((row, index) => {
        if (row !== oldRows[index]) oldRows[index].replaceWith(row);
      });
      return true;
    }
    const [above, below] = ["above", "below"].map((side) => elementsOf(DesktopTerminalHtml.terminalSpacerHtml(spacers[side])));
    text.dataset.lineOffset = String(spacers.above);
    text.replaceChildren(...above, ...rows, ...below);
    return true;
  }

  function elementsOf(html) {
    const template = document.createElement("template");
    template.innerHTML = html;
    return [...template.content.children];
  }

  // Draws the session's terminal anew over the one drawn from `before`: false when it waits for a
  // selection (whose ends are `selectionEnds`) to go.
  function drawTerminal(id, terminal, before, viewMoved, selectionEnds) {
    if (DesktopHeldSelection.holds(id) && drawHoldingSelection(id, terminal)) return true;
    if (DesktopHeldSelection.touches(terminal, selectionEnds)) return drawOverSelection(id, terminal, viewMoved);
    const view = DesktopTerminalRecords.viewOf(id);
    if (DesktopShownTranscript.shownTranscript(id) || !before || !redrawChangedRows(terminal, before.view, view)) {
      terminal.innerHTML = terminalHtml(id);
    }
    return true;
  }

  // Notes where the session's reader is before its terminal is drawn again.
  function noteReaderPlace(id) {
    const terminal = DesktopTerminalRecords.terminalElement(id);
    if (terminal && !blocked(id) && DesktopTerminalRecords.terminalShown(terminal)) DesktopScroll.noteReaderPlace(id, terminal);
  }

  // Draws the session's view into its terminal, which still has to be put back at its reader's place:
  // the terminal when drawn, null when alike or held back. `selectionEnds` as DesktopHeldSelection gives
  // them before any terminal of the frame is drawn.
  function drawRows(id, viewMoved, selectionEnds = DesktopHeldSelection.selectionEnds()) {
    const terminal = DesktopTerminalRecords.terminalElement(id);
    // The pane is laid out with the view drawn.
    if (!terminal) return null;
    if (blocked(id)) {
      drawing.deferred.add(id);
      return null;
    }
    const view = DesktopTerminalRecords.viewOf(id);
    const transcript = Boolean(DesktopShownTranscript.shownTranscript(id));
    const signature = DesktopWatchLines.viewSignature(view);
    const before = drawing.drawn.get(id);
    if (!transcript && before && before.signature === signature) {
      // Alike: the rows drawn stand for this view's lines from now on.
      drawing.drawn.set(id, { view, signature });
      return null;
    }
    if (!drawTerminal(id, terminal, before, viewMoved, selectionEnds)) {
      drawing.deferred.add(id);
      return null;
    }
    if (transcript || !view) drawing.drawn.delete(id);
    else drawing.drawn.set(id, { view, signature });
    drawing.drawnAt.set(id, performance.now());
    return terminal;
  }

  function drawNow(id, viewMoved) {
    noteReaderPlace(id);
    const terminal = drawRows(id, viewMoved);
    if (terminal) DesktopScroll.restoreTerminalScrollState(id, terminal);
  }

  return {
    sessionRecords, forgetGoneSessions, idle, blocked, terminalHtml, noteDrawn, draw, drawHeldBack,
  };
})();
