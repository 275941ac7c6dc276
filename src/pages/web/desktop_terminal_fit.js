// A terminal's grid fitted to its pane: the cell and row measured in the terminal's font, the columns
// and rows that fit, and the margin below the last row that makes the view hold exactly those rows.
const DesktopTerminalFit = (() => {
  const measuringCanvas = document.createElement("canvas");

  function measureTerminalMetrics(terminal) {
    const style = window.getComputedStyle(terminal);
    const font = style.font || "16px/18px Consolas, monospace";
    const customWidth = parseFloat(style.getPropertyValue("--term-cell-width"));
    const customHeight = parseFloat(style.getPropertyValue("--term-row-height"));
    const measured = DesktopTerminalRecords.terminalMetrics();
    let cellWidth = customWidth > 0 ? customWidth : measured.cellWidth || 9;
    let rowHeight = customHeight > 0 ? customHeight : parseFloat(style.lineHeight) || measured.rowHeight || 18;
    const context = measuringCanvas.getContext("2d");
    if (context) {
      context.font = font;
      const metrics = context.measureText("MMMMMMMMMM");
      if (metrics.width > 0) cellWidth = metrics.width / 10;
      const glyphHeight = (metrics.actualBoundingBoxAscent || 0) + (metrics.actualBoundingBoxDescent || 0);
      rowHeight = Math.max(rowHeight, Math.ceil(glyphHeight + 3));
    }
    cellWidth = Math.min(18, Math.max(7, cellWidth));
    rowHeight = Math.min(28, Math.max(16, rowHeight));
    DesktopTerminalRecords.setTerminalMetrics({ cellWidth, rowHeight });
    // A change on the root restyles every cell of every pane: written only when it is one.
    const root = document.documentElement.style;
    if (root.getPropertyValue("--measured-term-cell-width") !== cellWidth + "px") {
      root.setProperty("--measured-term-cell-width", cellWidth + "px");
    }
    if (root.getPropertyValue("--measured-term-row-height") !== rowHeight + "px") {
      root.setProperty("--measured-term-row-height", rowHeight + "px");
    }
    return { cellWidth, rowHeight };
  }

  // The terminal's margin below its last row: the style sheet's least margin, and what is left of the
  // pane's height below the last whole row: at the bottom of the history the view then holds exactly
  // the rows reported to the session, and a full-screen program's screen shows nothing of the
  // scroll-back above it.
  function terminalGridSize(terminal) {
    const metrics = measureTerminalMetrics(terminal);
    const style = window.getComputedStyle(terminal);
    const px = (value) => parseFloat(value) || 0;
    const leastBottomMargin = px(style.getPropertyValue("--terminal-bottom-margin"));
    const width = Math.max(160, terminal.clientWidth - px(style.paddingLeft) - px(style.paddingRight));
    const height = terminal.clientHeight - px(style.paddingTop) - leastBottomMargin;
    const rows = Math.max(8, Math.floor(Math.max(120, height) / metrics.rowHeight));
    return {
      // One column less than fits, so a line that fills the terminal never meets the scroll bar.
      columns: Math.max(20, Math.floor(width / metrics.cellWidth) - 1),
      rows,
      bottomMargin: leastBottomMargin + Math.max(0, height - rows * metrics.rowHeight),
    };
  }

  // Sizes the terminal's bottom margin to its rows; gives the size, or null for a terminal of a hidden
  // frame (behind the sign-in screen), which has no size.
  function fitTerminalRows(terminal) {
    if (!DesktopTerminalRecords.terminalShown(terminal)) return null;
    const size = terminalGridSize(terminal);
    if (terminal.style.paddingBottom !== size.bottomMargin + "px") terminal.style.paddingBottom = size.bottomMargin + "px";
    return size;
  }

  return { fitTerminalRows };
})();
