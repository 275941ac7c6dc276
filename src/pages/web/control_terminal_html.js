// The control page's terminal drawn as HTML: a div per line, alike cells of a line joined into runs
// (TerminalView.drawLine), the cursor a cell of its own.
// This page draws the cursor, so a cursor that moves alone is redrawn (TerminalView.mustRedraw).
const ControlTerminalHtml = (() => {
  const CONTROL_DRAWING = { cursor: true };
  const DEFAULT_FG = [230, 238, 247];
  // The terminal's default background, which the pane shows as well.
  const DEFAULT_BG = [12, 18, 24];
  // Two columns, as the page's style sheet sets a wide cell's width.
  const WIDE_CELL_EM = 1.24;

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
    const lines = [cell.underlined ? "underline" : "", cell.strikeout ? "line-through" : ""].filter(Boolean);
    if (lines.length > 0) parts.push("text-decoration:" + lines.join(" "));
    if (isCursor) parts.push("outline:1px solid rgba(82,192,255,.95)", "outline-offset:-1px");
    return parts.join(";");
  }

  function cellText(text) {
    if (text === " ") return "&nbsp;";
    if (text === undefined || text === null || text === "") return "\u00a0";
    return TerminalEscapeHtml.escapeHtml(text);
  }

  // Whether a wide cell's text may share a run of text: one code point that never joins its neighbour
  // into one glyph (a regional indicator, a skin tone).
  function joinsWideRun(text) {
    if (typeof text !== "string" || text.length === 0 || text.length > 2) return false;
    const code = text.codePointAt(0);
    if (String.fromCodePoint(code) !== text) return false;
    return !(code >= 0x1f1e6 && code <= 0x1f1ff) && !(code >= 0x1f3fb && code <= 0x1f3ff);
  }

  // A phone lays out a few elements per line far faster than one per cell: adjacent cells that look
  // alike are drawn as one run, each of its characters still one column wide. Wide characters alike in
  // look and in the width the font draws them (`wideAdvance(text)`, in em, or 0 when unknown) are one
  // run too, spaced out to two columns each: a screen of emoji or Chinese text lays out as a few runs
  // rather than a box per character. A line that goes on from the line above is marked, for a copy to
  // join the two.
  function renderLineHtml(cells, cursorColumn, continuesAbove = false, wideAdvance = () => 0) {
    let html = continuesAbove ? '<div class="line continues">' : '<div class="line">';
    // The style of the cell drawn last, for the next cells that look alike: a character of several code
    // points is a cell of its own, and a line of them would build the same style for each.
    let styled = null;
    let styledAs = "";
    const styleOf = (look) => {
      if (styled === null || !TerminalView.sameLook(styled, look)) {
        styled = look;
        styledAs = cellStyle(look, false);
      }
      return styledAs;
    };
    let wideRun = null;
    const endWideRun = () => {
      if (wideRun === null) return;
      html += '<span class="run" style="' + styleOf(wideRun.look) + ";letter-spacing:" +
        (WIDE_CELL_EM - wideRun.advance).toFixed(3) + 'em">' + TerminalEscapeHtml.escapeHtml(wideRun.text) + "</span>";
      wideRun = null;
    };
    TerminalView.drawLine(cells, cursorColumn, (look, text) => {
      endWideRun();
      html += '<span class="run" style="' + styleOf(look) + '">' +
        TerminalEscapeHtml.escapeHtml(text).replace(/ /g, "\u00a0") +
        "</span>";
    }, (cell, wide, isCursor) => {
      const advance = wide && !isCursor && joinsWideRun(cell.text) ? wideAdvance(cell.text) : 0;
      if (advance > 0) {
        if (wideRun !== null && wideRun.advance === advance && TerminalView.sameLook(wideRun.look, cell)) {
          wideRun.text += cell.text;
          return;
        }
        endWideRun();
        wideRun = { look: cell, advance, text: cell.text };
        return;
      }
      endWideRun();
      html += '<span class="cell' + (wide ? " wide" : "") + '" style="' + (isCursor ? cellStyle(cell, true) : styleOf(cell)) + '">' +
        cellText(cell.text) + "</span>";
    });
    endWideRun();
    return html + "</div>";
  }

  // How many of the view's lines to draw: up to the last that holds output or the cursor. The
  // session's screen may have more rows than the phone shows, and a view kept at the bottom of blank
  // rows would show nothing of the output above them.
  function drawnLineCount(view) {
    const lines = view && Array.isArray(view.lines) ? view.lines : [];
    const cursor = view && view.cursor && !view.cursor.hidden ? view.cursor : null;
    let count = cursor !== null ? Math.min(lines.length, TerminalView.number(cursor.row) + 1) : 0;
    for (let row = lines.length - 1; row >= count; row -= 1) {
      const line = lines[row];
      if (line && Array.isArray(line.cells) && line.cells.length > 0) return row + 1;
    }
    return count;
  }

  // cells of a line drawn -> {cursorColumn, continuesAbove, wideAdvance, html}: the views made of
  // pushed changes keep every line that did not change, cells and all, so each view draws only the new.
  const drawnLines = new WeakMap();

  function lineHtml(cells, cursorColumn, continuesAbove, wideAdvance) {
    const drawn = drawnLines.get(cells);
    if (drawn && drawn.cursorColumn === cursorColumn && drawn.continuesAbove === continuesAbove &&
        drawn.wideAdvance === wideAdvance) {
      return drawn.html;
    }
    const html = renderLineHtml(cells, cursorColumn, continuesAbove, wideAdvance);
    drawnLines.set(cells, { cursorColumn, continuesAbove, wideAdvance, html });
    return html;
  }

  // The markup of each line drawn of the view, in order (none when it draws no line). `wideAdvance` as
  // renderLineHtml takes it.
  function lineHtmls(view, wideAdvance = () => 0) {
    const count = drawnLineCount(view);
    const lines = count > 0 ? view.lines : [];
    const cursor = view && view.cursor && !view.cursor.hidden ? view.cursor : null;
    const htmls = [];
    for (let row = 0; row < count; row += 1) {
      htmls.push(lineHtml(TerminalView.lineCells(lines, row, view.columns),
        cursor !== null && cursor.row === row ? cursor.column : -1, TerminalView.continuesAbove(lines[row]), wideAdvance));
    }
    return htmls;
  }

  // What a terminal that draws no line shows.
  const NO_OUTPUT = "暂无输出";

  function renderTerminalHtml(view, wideAdvance = () => 0) {
    const htmls = lineHtmls(view, wideAdvance);
    return htmls.length > 0 ? htmls.join("") : NO_OUTPUT;
  }

  return {
    CONTROL_DRAWING, NO_OUTPUT, cellStyle, renderLineHtml, drawnLineCount, lineHtmls, renderTerminalHtml,
  };
})();
