// The control page's terminal drawn as HTML: a div per line, alike cells of a line joined into runs
// (TerminalView.drawLine), the cursor a cell of its own.
// This page draws the cursor, so a cursor that moves alone is redrawn (TerminalView.mustRedraw).
const ControlTerminalHtml = (() => {
  const CONTROL_DRAWING = { cursor: true };
  const DEFAULT_FG = [230, 238, 247];
  // The terminal's default background, which the pane shows as well.
  const DEFAULT_BG = [12, 18, 24];

  function colour(rgb, fallback) {
    const parts = Array.isArray(rgb) && rgb.length === 3 ? rgb : fallback;
    return parts.map(TerminalView.colourByte).join(",");
  }

  function cellStyle(cell, isCursor) {
    const parts = [
      "color:rgb(" + colour(cell.fg, DEFAULT_FG) + ")",
      "background:rgb(" + colour(cell.bg, DEFAULT_BG) + ")",
    ];
    if (cell.bold) parts.push("font-weight:700");
    if (cell.italic) parts.push("font-style:italic");
    if (cell.underlined) parts.push("text-decoration:underline");
    if (isCursor) parts.push("outline:1px solid rgba(82,192,255,.95)", "outline-offset:-1px");
    return parts.join(";");
  }

  function cellText(text) {
    if (text === " ") return "&nbsp;";
    if (text === undefined || text === null || text === "") return "\u00a0";
    return EscapeHtml.escapeHtml(text);
  }

  // A phone lays out a few elements per line far faster than one per cell: adjacent cells that look
  // alike are drawn as one run, each of its characters still one column wide.
  function renderLineHtml(cells, cursorColumn) {
    let html = '<div class="line">';
    TerminalView.drawLine(cells, cursorColumn, (look, text) => {
      html += '<span class="run" style="' + cellStyle(look, false) + '">' +
        EscapeHtml.escapeHtml(text).replace(/ /g, "\u00a0") +
        "</span>";
    }, (cell, wide, isCursor) => {
      html += '<span class="cell' + (wide ? " wide" : "") + '" style="' + cellStyle(cell, isCursor) + '">' +
        cellText(cell.text) + "</span>";
    });
    return html + "</div>";
  }

  function renderTerminalHtml(snapshot) {
    const lines = snapshot && Array.isArray(snapshot.lines) ? snapshot.lines : [];
    if (lines.length === 0) return "暂无输出";
    const cursor = snapshot.cursor && !snapshot.cursor.hidden ? snapshot.cursor : null;
    let html = "";
    lines.forEach((line, row) => {
      const cells = line && Array.isArray(line.cells) ? line.cells : [];
      html += renderLineHtml(cells, cursor !== null && cursor.row === row ? cursor.column : -1);
    });
    return html;
  }

  return {
    CONTROL_DRAWING, cellStyle, renderLineHtml, renderTerminalHtml,
  };
})();
