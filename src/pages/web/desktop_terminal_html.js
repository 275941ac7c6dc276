// A desktop terminal drawn from a view: the requested window of lines between two spacers that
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
    if (cell.strikeout) classes += " strikeout";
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

  function sameColour(a, b) {
    if (!Array.isArray(a) || !Array.isArray(b)) return !Array.isArray(a) && !Array.isArray(b);
    return a.length === b.length && a.every((part, index) => part === b[index]);
  }

  function sameCell(a, b) {
    const one = a || {};
    const other = b || {};
    return one.text === other.text && sameColour(one.fg, other.fg) && sameColour(one.bg, other.bg) &&
      Boolean(one.bold) === Boolean(other.bold) && Boolean(one.italic) === Boolean(other.italic) &&
      Boolean(one.underlined) === Boolean(other.underlined) && Boolean(one.strikeout) === Boolean(other.strikeout) &&
      Boolean(one.wide) === Boolean(other.wide);
  }

  // Whether two lines draw alike: the same object (a line that pushed changes left alone) or the same
  // cells, wrapped alike.
  function sameLine(a, b) {
    if (a === b) return true;
    if (!a || !b || !Array.isArray(a.cells) || !Array.isArray(b.cells) || a.cells.length !== b.cells.length) return false;
    return a.continues_above === b.continues_above && a.wraps_early === b.wraps_early &&
      a.cells.every((cell, index) => sameCell(cell, b.cells[index]));
  }

  // Where each line of `view` is drawn already among the rows of `drawn`, the view drawn
  // before: the index of its row there, or -1 to draw it anew. A row is kept for a line that draws
  // alike at the same place in the history, filled out alike to the line below it; a change of width
  // draws every row anew.
  function keptRows(drawn, view) {
    const lines = view && Array.isArray(view.lines) ? view.lines : [];
    const old = drawn && Array.isArray(drawn.lines) ? drawn.lines : [];
    const sameWidth = Boolean(drawn) && drawn.columns === view.columns;
    const shift = firstLine(view) - firstLine(drawn);
    return lines.map((line, index) => {
      const at = index + shift;
      const kept = sameWidth && at >= 0 && at < old.length && sameLine(old[at], line) &&
        TerminalView.continuesAbove(old[at + 1]) === TerminalView.continuesAbove(lines[index + 1]);
      return kept ? at : -1;
    });
  }

  function firstLine(view) {
    return Math.max(0, Math.floor(TerminalView.number(view && view.line_offset)));
  }

  // The rows drawn of line `index` of `view`.
  function lineRowHtml(view, index) {
    const lines = view.lines;
    return terminalRowHtml(TerminalView.lineCells(lines, index, view.columns), TerminalView.continuesAbove(lines[index]));
  }

  // The rows above and below the lines drawn, for which spacers stand.
  function spacerRows(view) {
    const offset = firstLine(view);
    const total = Math.max(offset + view.lines.length, Math.floor(TerminalView.number(view.total_lines)));
    return { above: offset, below: Math.max(0, total - offset - view.lines.length) };
  }

  function terminalViewHtml(view) {
    const lines = view && Array.isArray(view.lines) ? view.lines : [];
    if (lines.length === 0) return '<pre class="terminal-plain">等待输出...</pre>';
    const { above, below } = spacerRows(view);
    // The history line of the first row, for a selection kept across a redraw (DesktopHeldSelection).
    let html = '<div class="terminal-text" data-line-offset="' + above + '">' + terminalSpacerHtml(above);
    lines.forEach((line, index) => {
      html += lineRowHtml(view, index);
    });
    return html + terminalSpacerHtml(below) + "</div>";
  }

  return {
    rgbCss, terminalRowHtml, terminalSpacerHtml, keptRows, lineRowHtml, spacerRows, terminalViewHtml,
  };
})();
