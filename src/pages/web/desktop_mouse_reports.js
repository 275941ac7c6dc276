// Mouse reports for a program that asked for them: presses, drags, moves and the wheel in its terminal
// reach it at their cell instead of selecting text or scrolling. With Shift held the mouse selects, as
// in xterm; a program that asked for nothing keeps the page's selection and wheel.
const DesktopMouseReports = (() => {
  // The button pressed in a reporting terminal, while it is held: {id, button, cell}.
  let held = null;
  // The cell of the last move reported, so a move within one cell is not reported again.
  let lastMove = null;
  // A selection drawn by a press with Shift in a reporting terminal, while the button is held.
  let shiftSelecting = false;
  const NO_REPORTS = { reports: 0, sgr: false };

  function terminalOf(target) {
    return target instanceof Element ? target.closest(".terminal") : null;
  }

  // A saved transcript shown in the pane is the page's, whatever the program asked.
  function modesOf(id) {
    if (!id || DesktopShownTranscript.shownTranscript(id)) return NO_REPORTS;
    return DesktopMouseReportBytes.viewMouseModes(DesktopTerminalRecords.viewOf(id));
  }

  // The screen cell under the pointer ({column, row} from 0), or null off the screen's rows.
  function cellAt(terminal, id, event) {
    const text = terminal.querySelector(".terminal-text");
    const view = DesktopTerminalRecords.viewOf(id);
    if (!text || !view) return null;
    const { cellWidth } = DesktopTerminalRecords.terminalMetrics();
    const box = text.getBoundingClientRect();
    const rows = TerminalView.number(view.rows);
    const line = Math.floor((event.clientY - box.top) / DesktopTerminalRecords.rowHeightPx());
    const row = line - (TerminalView.number(view.total_lines) - rows);
    const column = Math.floor((event.clientX - box.left) / cellWidth);
    if (row < 0 || row >= rows || column < 0) return null;
    return { column: Math.min(column, Math.max(0, TerminalView.number(view.columns) - 1)), row };
  }

  function send(id, report, modes) {
    const bytes = DesktopMouseReportBytes.reportBytes(report, modes);
    if (bytes !== undefined) DesktopInput.sendInput(id, bytes, { keepView: true });
  }

  const caretAt = (event) => document.caretRangeFromPoint(event.clientX, event.clientY);
  const pointOf = (event) => ({ target: event.target, clientX: event.clientX, clientY: event.clientY });
  const modifiers = (event) => ({ shiftKey: event.shiftKey, altKey: event.altKey, ctrlKey: event.ctrlKey });

  // The terminal, session and cell of a pointer event the program takes, or null.
  function reportTarget(event, action) {
    const terminal = terminalOf(event.target);
    if (!terminal || event.shiftKey) return null;
    const id = terminal.dataset.focus;
    const modes = modesOf(id);
    if (!DesktopMouseReportBytes.wantsReport(modes, action)) return null;
    const cell = cellAt(terminal, id, event);
    return cell ? { id, modes, cell } : null;
  }

  function swallow(event) {
    event.preventDefault();
    event.stopPropagation();
  }

  function handleMouseDown(event) {
    // Shift with a press selects from there, as in xterm. The page draws the selection itself: the
    // browser's Shift and press would extend the caret kept in the keys' text area instead.
    if (event.shiftKey && event.button === 0 && reportTarget({ ...pointOf(event), shiftKey: false }, "press")) {
      event.preventDefault();
      const caret = caretAt(event);
      if (caret) window.getSelection().collapse(caret.startContainer, caret.startOffset);
      shiftSelecting = Boolean(caret);
      return;
    }
    const target = reportTarget(event, "press");
    if (!target || event.button > 2) return;
    swallow(event);
    if (DesktopActivePane.activeSessionId() !== target.id) DesktopActivePane.choose(target.id);
    DesktopInput.focusSink();
    held = { id: target.id, button: event.button, cell: target.cell };
    send(target.id, { action: "press", button: event.button, ...target.cell, ...modifiers(event) }, target.modes);
  }

  function handleMouseMove(event) {
    if (shiftSelecting) {
      const caret = caretAt(event);
      if (caret) window.getSelection().extend(caret.startContainer, caret.startOffset);
      return;
    }
    if (held) {
      const terminal = DesktopTerminalRecords.terminalElement(held.id);
      const cell = terminal ? cellAt(terminal, held.id, event) : null;
      if (!cell || (cell.column === held.cell.column && cell.row === held.cell.row)) return;
      held.cell = cell;
      send(held.id, { action: "drag", button: held.button, ...cell, ...modifiers(event) }, modesOf(held.id));
      return;
    }
    const target = reportTarget(event, "move");
    if (!target || (lastMove && lastMove.column === target.cell.column && lastMove.row === target.cell.row)) return;
    lastMove = target.cell;
    send(target.id, { action: "move", ...target.cell, ...modifiers(event) }, target.modes);
  }

  function handleMouseUp(event) {
    shiftSelecting = false;
    if (!held || event.button !== held.button) return;
    const { id, button, cell } = held;
    held = null;
    send(id, { action: "release", button, ...cell, ...modifiers(event) }, modesOf(id));
  }

  function handleWheel(event) {
    if (event.deltaY === 0) return;
    const target = reportTarget(event, "wheel");
    if (!target) return;
    swallow(event);
    send(target.id, { action: "wheel", up: event.deltaY < 0, ...target.cell, ...modifiers(event) }, target.modes);
  }

  // The click and the menu of a press the program took are its own.
  function handleReportedClick(event) {
    if (reportTarget(event, "press")) swallow(event);
  }

  function attachMouseHandlers() {
    document.addEventListener("mousedown", handleMouseDown, true);
    document.addEventListener("mousemove", handleMouseMove, true);
    document.addEventListener("mouseup", handleMouseUp, true);
    document.addEventListener("wheel", handleWheel, { capture: true, passive: false });
    document.addEventListener("click", handleReportedClick, true);
    document.addEventListener("auxclick", handleReportedClick, true);
    document.addEventListener("contextmenu", handleReportedClick, true);
  }

  return {
    attachMouseHandlers,
  };
})();
