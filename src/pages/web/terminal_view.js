// The terminal view both pages share: which window of lines to ask for, when a view must be
// redrawn, how a line's cells fall into runs, and where the reader lands when older lines arrive.
// Each page brings its own settings (line counts, how far back a step goes, its markup).
const TerminalView = (() => {
  function number(value) {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : 0;
  }

  function lineCount(view) {
    return view && Array.isArray(view.lines) ? view.lines.length : 0;
  }

  function hasOlderLines(view) {
    return Boolean(view) && number(view.line_offset) > 0;
  }

  function hasNewerLines(view) {
    if (!view) return false;
    return number(view.line_offset) + lineCount(view) < number(view.total_lines);
  }

  // The window a view shows, as windowToAsk reads it.
  function shownWindow(view) {
    if (!view) return null;
    return { lineOffset: number(view.line_offset), lineCount: lineCount(view), totalLines: number(view.total_lines) };
  }

  // Whether the lines in the reader's view ({firstLine, lineCount}) that the history holds are all among
  // the lines of `shown` ({lineOffset, lineCount, totalLines}).
  function readerInWindow(shown, reader) {
    const first = number(reader.firstLine);
    const end = Math.min(first + Math.max(1, number(reader.lineCount)), Math.max(first + 1, number(shown.totalLines)));
    const offset = number(shown.lineOffset);
    return first >= offset && end <= offset + number(shown.lineCount);
  }

  // The window to ask for, as {startLine, lineCount} (startLine null for the newest lines).
  //   shown: the window drawn ({lineOffset, lineCount, totalLines}), or none; follow: the reader follows
  //   the newest lines; reader: the lines in the reader's view ({firstLine, lineCount}), where the page
  //   draws the whole history's height; least: the fewest lines asked for; most: the most; earlierLines:
  //   with lines above the window, a step of that many older lines is added on top (0 for none).
  // A reader whose view has left the lines drawn (a jump to the top or the middle of a long history)
  // gets the lines at the view, with two screens above and below it, whatever is drawn.
  function windowToAsk(shown, { follow = false, reader = null, least, most, earlierLines = 0 }) {
    if (!follow && shown && reader && !readerInWindow(shown, reader)) {
      const screen = Math.max(1, number(reader.lineCount));
      const startLine = Math.max(0, number(reader.firstLine) - 2 * screen);
      return { startLine, lineCount: Math.min(most, Math.max(least, number(reader.firstLine) - startLine + 3 * screen)) };
    }
    const count = Math.max(shown ? shown.lineCount : 0, least);
    const offset = shown ? number(shown.lineOffset) : 0;
    if (earlierLines > 0 && offset > 0) {
      const startLine = Math.max(0, offset - earlierLines);
      return { startLine, lineCount: Math.min(most, count + offset - startLine) };
    }
    if (follow || !shown) return { startLine: null, lineCount: least };
    return { startLine: Math.max(0, offset), lineCount: Math.min(most, count) };
  }

  const FNV_OFFSET = 2166136261;

  // One step of 32-bit FNV-1a: `value` (a 32-bit integer) mixed into `hash`.
  function fnvStep(hash, value) {
    return Math.imul(hash ^ value, 16777619) >>> 0;
  }

  function fnvText(hash, text) {
    const value = String(text ?? "");
    for (let i = 0; i < value.length; i += 1) hash = fnvStep(hash, value.charCodeAt(i));
    return hash;
  }

  // 32-bit FNV-1a over the UTF-16 code units.
  function textHash(text) {
    return fnvText(FNV_OFFSET, text);
  }

  // A colour as the drawing reads it: each channel's whole part, or a mark for none.
  function fnvColour(hash, rgb) {
    if (!Array.isArray(rgb)) return fnvStep(hash, -1);
    for (let i = 0; i < 3; i += 1) hash = fnvStep(hash, Math.trunc(Number(rgb[i])) | 0);
    return hash;
  }

  // The cells as drawn: texts, colours, styles and widths, line by line, and which lines go on from the
  // line above.
  function cellsHash(lines) {
    let hash = FNV_OFFSET;
    for (const line of Array.isArray(lines) ? lines : []) {
      const cells = line && Array.isArray(line.cells) ? line.cells : [];
      hash = fnvStep(hash, cells.length * 4 + (line && line.continues_above === true ? 1 : 0) +
        (line && line.wraps_early === true ? 2 : 0));
      for (const entry of cells) {
        const cell = entry || {};
        hash = fnvText(fnvStep(hash, 0), cell.text);
        hash = fnvColour(fnvColour(hash, cell.fg), cell.bg);
        hash = fnvStep(hash, (cell.bold ? 1 : 0) | (cell.italic ? 2 : 0) | (cell.underlined ? 4 : 0) |
          (cell.wide === true ? 8 : 0) | (cell.strikeout ? 16 : 0));
      }
    }
    return hash;
  }

  // What decides a redraw: the window, the size, the text and the cells' looks, so that a highlight
  // that moves without a change of text (a menu's selection, a search hit) is drawn; the cursor too
  // where the page draws it.
  function signature(view, { cursor = false } = {}) {
    if (!view) return "";
    const text = String(view.plain_text ?? "");
    const parts = [view.line_offset, view.total_lines, view.columns, view.rows, lineCount(view),
      text.length, textHash(text), cellsHash(view.lines)];
    if (cursor) {
      const shown = view.cursor && !view.cursor.hidden ? view.cursor : null;
      parts.push(shown ? shown.row + "," + shown.column : "");
    }
    return parts.join(":");
  }

  // As a change of signature says; a change of window, size or text says so at once, without hashing
  // the cells of both (a busy terminal changes at nearly every reply).
  function mustRedraw(drawn, incoming, settings) {
    if (!drawn || !incoming) return Boolean(drawn) !== Boolean(incoming);
    if (drawn.line_offset !== incoming.line_offset || drawn.total_lines !== incoming.total_lines ||
        drawn.columns !== incoming.columns || drawn.rows !== incoming.rows ||
        lineCount(drawn) !== lineCount(incoming) ||
        String(drawn.plain_text ?? "") !== String(incoming.plain_text ?? "")) {
      return true;
    }
    return signature(drawn, settings) !== signature(incoming, settings);
  }

  // A colour channel as an integer 0 to 255, whatever the server sent (anything not a number is 0).
  function colourByte(part) {
    return Math.min(255, Math.max(0, Math.trunc(Number(part)) || 0));
  }

  function sameRgb(a, b) {
    if (a === b) return true;
    return Array.isArray(a) && Array.isArray(b) && a.length === 3 && b.length === 3 &&
      a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
  }

  function sameLook(a, b) {
    return sameRgb(a.fg, b.fg) && sameRgb(a.bg, b.bg) && Boolean(a.bold) === Boolean(b.bold) &&
      Boolean(a.italic) === Boolean(b.italic) && Boolean(a.underlined) === Boolean(b.underlined) &&
      Boolean(a.strikeout) === Boolean(b.strikeout);
  }

  // Printable ASCII and blanks: one monospace column each in every font the pages name. Any other text
  // (wide, combining, symbols a fallback font draws) keeps a cell of its own so the grid cannot drift.
  function joinsRun(text) {
    if (text === undefined || text === null || text === "") return true;
    if (typeof text !== "string" || text.length !== 1) return false;
    const code = text.charCodeAt(0);
    return code >= 0x20 && code < 0x7f;
  }

  // A line's cells in drawing order: adjacent printable cells that look alike as one run, given to
  // drawRun(look, text) with blanks as spaces; any other cell, and the cursor's, to drawCell(cell, wide,
  // isCursor). A page that knows more narrow characters as wide as ASCII in its font joins them too
  // (`joinsText(text, runText)`, runText the run's text before it). A cell the server laid out over two
  // columns (`wide`) is drawn over both, and the cell after it, its right half, is not drawn. Laying out
  // a few elements per line is far faster than one per cell.
  function drawLine(cells, cursorColumn, drawRun, drawCell, joinsText = () => false) {
    let runLook = null;
    let runText = "";
    const endRun = () => {
      if (runLook === null) return;
      drawRun(runLook, runText);
      runLook = null;
      runText = "";
    };
    const list = Array.isArray(cells) ? cells : [];
    for (let column = 0; column < list.length; column += 1) {
      const cell = list[column] || {};
      const isCursor = column === cursorColumn;
      if (isCursor || cell.wide === true || !(joinsRun(cell.text) || joinsText(cell.text, runText))) {
        endRun();
        const wide = cell.wide === true;
        drawCell(cell, wide, isCursor);
        if (wide) column += 1;
        continue;
      }
      if (runLook !== null && !sameLook(runLook, cell)) endRun();
      if (runLook === null) runLook = cell;
      runText += cell.text || " ";
    }
    endRun();
  }

  const BLANK_CELL = Object.freeze({ text: " " });

  // Whether the line goes on from the line above it: the screen wrapped there a line the program printed.
  function continuesAbove(line) {
    return Boolean(line) && line.continues_above === true;
  }

  // The cells to draw of line `index` of `lines`: a line that the next one goes on from is filled with
  // blanks to the terminal's `columns`, so that its text copied across the wrap keeps the blanks the
  // server leaves out at the end of a line; to one column less when the screen wrapped it there, its
  // last column left empty by a wide character that did not fit.
  function lineCells(lines, index, columns) {
    const line = lines[index];
    const cells = line && Array.isArray(line.cells) ? line.cells : [];
    const width = Math.floor(number(columns)) - (line && line.wraps_early === true ? 1 : 0);
    if (!continuesAbove(lines[index + 1]) || cells.length >= width) return cells;
    return cells.concat(Array.from({ length: width - cells.length }, () => BLANK_CELL));
  }

  // Where a terminal rests after a redraw: at the bottom for a reader following the output, else where
  // the reader was, within the new height.
  function restingScrollTop(recorded, { scrollHeight, clientHeight }) {
    if (!recorded || recorded.followBottom) return scrollHeight;
    return Math.min(Math.max(0, scrollHeight - clientHeight), Math.max(0, recorded.scrollTop));
  }

  // Where the reader lands once older lines arrive above what was shown: the lines read stay in place
  // (`before` is the scrollTop and scrollHeight of the request), less `stepBack` px, so that a step up
  // shows the newest of the older lines. `fromTop` lands as if the reader had been at the very top.
  function scrollTopAfterOlderLines(before, scrollHeight, { stepBack = 0, fromTop = false } = {}) {
    const grown = scrollHeight - before.scrollHeight;
    return Math.max(0, (fromTop ? 0 : before.scrollTop) + grown - stepBack);
  }

  return {
    number, lineCount, hasOlderLines, hasNewerLines, shownWindow, readerInWindow, windowToAsk, textHash, signature,
    mustRedraw,
    colourByte, sameLook, drawLine, continuesAbove, lineCells, restingScrollTop, scrollTopAfterOlderLines,
  };
})();
