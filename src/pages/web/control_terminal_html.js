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

  // Two columns, one column: the widths the page's style sheet gives a wide and a narrow cell.
  const CELL_EM = { wide: 1.24, narrow: 0.62 };

  const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });
  // text of several code points -> whether it is one character as the font draws it
  const oneCharacterTexts = new Map();

  function singleCodePoint(text) {
    return String.fromCodePoint(text.codePointAt(0)) === text;
  }

  // Whether a cell's text is one printable character (one grapheme), which a run spaces out to the cell's
  // width: a run's letter spacing goes after each character.
  function oneCharacter(text) {
    if (typeof text !== "string" || text.length === 0 || /^\p{Cc}/u.test(text)) return false;
    if (singleCodePoint(text)) return true;
    let one = oneCharacterTexts.get(text);
    if (one === undefined) {
      const iterator = graphemes.segment(text)[Symbol.iterator]();
      one = !iterator.next().done && iterator.next().done;
      oneCharacterTexts.set(text, one);
    }
    return one;
  }

  // What may end a character that joins the next one (a joiner, half a flag, a Hangul leading consonant,
  // a prepended mark), and what may begin one that joins the character before it (a mark, a skin tone, a
  // joiner, half a flag, a Hangul vowel or final).
  const JOINS_NEXT = /[\u200d\u{1f1e6}-\u{1f1ff}\u1100-\u115f\ua960-\ua97f\u0600-\u0605\u06dd\u070f\u0890\u0891\u08e2\u{110bd}\u{110cd}]$/u;
  const JOINS_PREVIOUS = /^[\p{M}\p{Grapheme_Extend}\p{Emoji_Modifier}\u200d\u0e33\u0eb3\u1160-\u11ff\ud7b0-\ud7ff\u{1f1e6}-\u{1f1ff}]/u;

  // Characters of two cells written one after the other may join into one glyph: a run keeps them apart
  // with a <wbr>, which ends the join where the font shapes the text and copies as nothing.
  function mayJoin(before, after) {
    return JOINS_NEXT.test(before) || JOINS_PREVIOUS.test(after);
  }

  // A phone lays out a few elements per line far faster than one per cell: adjacent cells that look
  // alike are drawn as one run, each of its characters still one column wide; a narrow character as wide
  // as ASCII in the font (`advance(text)`, in em, or 0 when unknown) joins such a run. Any other cell of
  // one character whose width is known joins a run of cells alike in look, in columns and in that width,
  // spaced out to the cells' width: a screen of emoji, Chinese text, accented letters or box drawing
  // lays out as a few runs rather than a box per character. A line that goes on from the line above is
  // marked, for a copy to join the two.
  function renderLineHtml(cells, cursorColumn, continuesAbove = false, advance = () => 0) {
    let html = continuesAbove ? '<div class="line continues">' : '<div class="line">';
    let asciiAdvance;
    const joinsText = (text, runText) => {
      // A letter with marks stays out: a font that cannot stack its marks draws the second over the next
      // letter.
      if (!oneCharacter(text) || !singleCodePoint(text) || mayJoin(runText, text) || JOINS_NEXT.test(text)) return false;
      asciiAdvance ??= advance("0");
      return asciiAdvance > 0 && advance(text) === asciiAdvance;
    };
    // The style of the cell drawn last, for the next cells that look alike: a line of cells of their own
    // would build the same style for each.
    let styled = null;
    let styledAs = "";
    const styleOf = (look) => {
      if (styled === null || !TerminalView.sameLook(styled, look)) {
        styled = look;
        styledAs = cellStyle(look, false);
      }
      return styledAs;
    };
    let spacedRun = null;
    const endSpacedRun = () => {
      if (spacedRun === null) return;
      html += '<span class="run" style="' + styleOf(spacedRun.look) + ";letter-spacing:" +
        (spacedRun.cellEm - spacedRun.advance).toFixed(3) + 'em">' + spacedRun.html + "</span>";
      spacedRun = null;
    };
    TerminalView.drawLine(cells, cursorColumn, (look, text) => {
      endSpacedRun();
      html += '<span class="run" style="' + styleOf(look) + '">' +
        TerminalEscapeHtml.escapeHtml(text).replace(/ /g, "\u00a0") +
        "</span>";
    }, (cell, wide, isCursor) => {
      const width = !isCursor && oneCharacter(cell.text) ? advance(cell.text) : 0;
      const cellEm = wide ? CELL_EM.wide : CELL_EM.narrow;
      if (width > 0) {
        const text = TerminalEscapeHtml.escapeHtml(cell.text);
        if (spacedRun !== null && spacedRun.advance === width && spacedRun.cellEm === cellEm &&
            TerminalView.sameLook(spacedRun.look, cell)) {
          spacedRun.html += (mayJoin(spacedRun.last, cell.text) ? "<wbr>" : "") + text;
          spacedRun.last = cell.text;
          return;
        }
        endSpacedRun();
        spacedRun = { look: cell, advance: width, cellEm, html: text, last: cell.text };
        return;
      }
      endSpacedRun();
      html += '<span class="cell' + (wide ? " wide" : "") + '" style="' + (isCursor ? cellStyle(cell, true) : styleOf(cell)) + '">' +
        cellText(cell.text) + "</span>";
    }, joinsText);
    endSpacedRun();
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

  // cells of a line drawn -> {cursorColumn, continuesAbove, advance, html}: the views made of
  // pushed changes keep every line that did not change, cells and all, so each view draws only the new.
  const drawnLines = new WeakMap();

  function lineHtml(cells, cursorColumn, continuesAbove, advance) {
    const drawn = drawnLines.get(cells);
    if (drawn && drawn.cursorColumn === cursorColumn && drawn.continuesAbove === continuesAbove &&
        drawn.advance === advance) {
      return drawn.html;
    }
    const html = renderLineHtml(cells, cursorColumn, continuesAbove, advance);
    drawnLines.set(cells, { cursorColumn, continuesAbove, advance, html });
    return html;
  }

  // The markup of each line drawn of the view, in order (none when it draws no line). `advance` as
  // renderLineHtml takes it.
  function lineHtmls(view, advance = () => 0) {
    const count = drawnLineCount(view);
    const lines = count > 0 ? view.lines : [];
    const cursor = view && view.cursor && !view.cursor.hidden ? view.cursor : null;
    const htmls = [];
    for (let row = 0; row < count; row += 1) {
      htmls.push(lineHtml(TerminalView.lineCells(lines, row, view.columns),
        cursor !== null && cursor.row === row ? cursor.column : -1, TerminalView.continuesAbove(lines[row]), advance));
    }
    return htmls;
  }

  // What a terminal that draws no line shows.
  const NO_OUTPUT = "暂无输出";

  function renderTerminalHtml(view, advance = () => 0) {
    const htmls = lineHtmls(view, advance);
    return htmls.length > 0 ? htmls.join("") : NO_OUTPUT;
  }

  return {
    CONTROL_DRAWING, NO_OUTPUT, cellStyle, renderLineHtml, drawnLineCount, lineHtmls, renderTerminalHtml,
  };
})();
