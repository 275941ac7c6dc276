// A desktop terminal drawn from a snapshot: the requested window of lines between two spacers that
// stand for the rest of the history, so the scroll bar matches the whole of it. Alike printable cells
// share one element (one per cell is too slow for busy panes); each still spans exactly its columns.
const DesktopTerminalHtml = (() => {
  const TERMINAL_FOREGROUND = [219, 231, 243];
  // The terminal's default background, which the pane shows as well.
  const TERMINAL_BACKGROUND = [12, 18, 24];

  function rgbCss(value, fallback) {
    const parts = Array.isArray(value) && value.length >= 3 ? value.slice(0, 3).map(TerminalView.colourByte) : fallback;
    return "rgb(" + parts.join(", ") + ")";
  }

  function terminalCellOpen(cell, extraClass, columns) {
    let classes = "terminal-cell" + extraClass;
    if (cell.bold) classes += " bold";
    if (cell.italic) classes += " italic";
    if (cell.underlined) classes += " underlined";
    const width = columns > 1 ? "width:calc(var(--measured-term-cell-width) * " + columns + ");" : "";
    return '<span class="' + classes + '" style="' + width + "color:" + rgbCss(cell.fg, TERMINAL_FOREGROUND) +
      ";background-color:" + rgbCss(cell.bg, TERMINAL_BACKGROUND) + '">';
  }

  // Blanks stay ordinary spaces (rows keep white space), so copied text has no no-break spaces. A row
  // that goes on from the row above is marked, for a copy to join the two.
  function terminalRowHtml(cells, continuesAbove = false) {
    let html = continuesAbove ? '<div class="terminal-row continues">' : '<div class="terminal-row">';
    TerminalView.drawLine(cells, -1, (look, text) => {
      html += terminalCellOpen(look, "", text.length) + TerminalEscapeHtml.escapeHtml(text) + "</span>";
    }, (cell, wide) => {
      html += terminalCellOpen(cell, wide ? " wide" : "", 1) +
        TerminalEscapeHtml.escapeHtml(typeof cell.text === "string" ? cell.text : "") +
        "</span>";
    });
    return html + "</div>";
  }

  function terminalSpacerHtml(rows) {
    if (rows <= 0) return "";
    return '<div class="terminal-spacer" style="height:calc(var(--measured-term-row-height) * ' + rows + ')"></div>';
  }

  function terminalSnapshotHtml(snapshot) {
    const lines = snapshot && Array.isArray(snapshot.lines) ? snapshot.lines : [];
    if (lines.length === 0) return '<pre class="terminal-plain">等待输出...</pre>';
    const offset = Math.max(0, Math.floor(TerminalView.number(snapshot.line_offset)));
    const total = Math.max(offset + lines.length, Math.floor(TerminalView.number(snapshot.total_lines)));
    const below = Math.max(0, total - offset - lines.length);
    // The history line of the first row, for a selection kept across a redraw (DesktopHeldSelection).
    let html = '<div class="terminal-text" data-line-offset="' + offset + '">' + terminalSpacerHtml(offset);
    lines.forEach((line, index) => {
      html += terminalRowHtml(TerminalView.lineCells(lines, index, snapshot.columns), TerminalView.continuesAbove(line));
    });
    return html + terminalSpacerHtml(below) + "</div>";
  }

  return {
    rgbCss, terminalRowHtml, terminalSnapshotHtml,
  };
})();
