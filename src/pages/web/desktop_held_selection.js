// The selection held in a terminal, which lives until the user lets it go, as in xterm. Its ends are
// noted as a line of the history and a character of that line's row, with the text of every line it
// covers: output that scrolls its lines up, into the scroll-back and out of the lines drawn, keeps it
// whole for a copy, and it is drawn again wherever its lines are drawn again. It goes when a line it
// covers is drawn with other text (rewritten in place, or gone from the history). A pane laid out anew
// takes the very terminal element along and its selection is put back.
const DesktopHeldSelection = (() => {
  const ROW = ".terminal-row";

  // The page's one held selection, or null:
  //   id: the session of its terminal
  //   anchor, focus: its ends, {line, character}
  //   rows: history line -> {text, continuesAbove} of each line it covers
  //   shown: the document selection's ends where it was last drawn (noteEnds), null while none of its
  //   lines is drawn
  let held = null;

  // The document's selection when it selects something, else null.
  function openSelection() {
    const selection = window.getSelection();
    return !selection || selection.rangeCount === 0 || selection.isCollapsed ? null : selection;
  }

  function elementOf(node) {
    return node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  }

  function selectionInside(element) {
    const selection = openSelection();
    if (!selection) return null;
    if (!element.contains(selection.anchorNode) || !element.contains(selection.focusNode)) return null;
    return selection;
  }

  // The nodes at the ends of the page's selection, or null for none. Asking the selection lays the page
  // out first: a frame that draws several terminals asks once, before it draws any.
  function selectionEnds() {
    const selection = openSelection();
    return selection && { anchorNode: selection.anchorNode, focusNode: selection.focusNode };
  }

  // Whether a selection (with the `ends` selectionEnds gives) has an end in `terminal`.
  function touches(terminal, ends = selectionEnds()) {
    return Boolean(ends) && (terminal.contains(ends.anchorNode) || terminal.contains(ends.focusNode));
  }

  // The ends of a selection that lies wholly in `element`, as they are; null for none.
  function noteEnds(element) {
    const selection = selectionInside(element);
    if (!selection) return null;
    const { anchorNode, anchorOffset, focusNode, focusOffset } = selection;
    return { anchorNode, anchorOffset, focusNode, focusOffset };
  }

  function putBackEnds(ends) {
    window.getSelection().setBaseAndExtent(ends.anchorNode, ends.anchorOffset, ends.focusNode, ends.focusOffset);
  }

  function sameEnds(one, other) {
    if (!one || !other) return one === other;
    return one.anchorNode === other.anchorNode && one.anchorOffset === other.anchorOffset &&
      one.focusNode === other.focusNode && one.focusOffset === other.focusOffset;
  }

  // The drawn lines of a terminal: its rows, and the history line of the first.
  function drawnLines(container) {
    const text = container.querySelector(".terminal-text[data-line-offset]");
    if (!text) return null;
    return { offset: Number(text.dataset.lineOffset), rows: [...text.querySelectorAll(ROW)] };
  }

  // The first and the last line of the history the terminal draws, or null.
  function drawnWindow(terminal) {
    const drawn = drawnLines(terminal);
    return drawn && drawn.rows.length > 0 ? { lineOffset: drawn.offset, lineCount: drawn.rows.length } : null;
  }

  // An end of the selection as {line, character}: the history line of its row and the characters of
  // the row before it; null when it is not in a row.
  function endMark(drawn, node, offset) {
    const element = elementOf(node);
    const row = element && element.closest(ROW);
    const index = row ? drawn.rows.indexOf(row) : -1;
    if (index < 0) return null;
    const before = document.createRange();
    before.setStart(row, 0);
    before.setEnd(node, offset);
    return { line: drawn.offset + index, character: before.toString().length };
  }

  // The selection wholly in `terminal` as history lines (see `held`), or null when it has none, or an
  // end outside its rows.
  function noteLines(terminal) {
    const ends = noteEnds(terminal);
    const drawn = ends && drawnLines(terminal);
    if (!drawn) return null;
    const anchor = endMark(drawn, ends.anchorNode, ends.anchorOffset);
    const focus = endMark(drawn, ends.focusNode, ends.focusOffset);
    if (!anchor || !focus) return null;
    const rows = new Map();
    for (let line = Math.min(anchor.line, focus.line); line <= Math.max(anchor.line, focus.line); line += 1) {
      const row = drawn.rows[line - drawn.offset];
      rows.set(line, { text: row.textContent, continuesAbove: row.classList.contains("continues") });
    }
    return { id: terminal.dataset.focus, anchor, focus, rows, shown: ends };
  }

  // The held selection follows the document's: kept while the document shows it as drawn, or shows
  // nothing while none of its lines is drawn; else the document's selection in a terminal is held now.
  function follow() {
    const selection = openSelection();
    if (held && (held.shown === null ? !selection : sameEnds(noteEnds(document), held.shown))) return;
    const element = selection && elementOf(selection.anchorNode);
    const terminal = element && element.closest(".terminal");
    held = terminal ? noteLines(terminal) : null;
  }

  // Lets go of the held selection, and of the document's where it shows it: true when one was held.
  function letGo() {
    if (!held) return false;
    if (held.shown && sameEnds(noteEnds(document), held.shown)) window.getSelection().removeAllRanges();
    held = null;
    return true;
  }

  // Whether the session's terminal holds the selection.
  function holds(id) {
    return Boolean(held) && held.id === id;
  }

  // The held selection's first and last line, and their ends: {start, end}, each {line, character}.
  function span() {
    const anchorFirst = held.anchor.line < held.focus.line ||
      (held.anchor.line === held.focus.line && held.anchor.character <= held.focus.character);
    return anchorFirst ? { start: held.anchor, end: held.focus } : { start: held.focus, end: held.anchor };
  }

  // The held selection's text as copied (TerminalSelectionText), whether its lines are drawn or not;
  // empty without one.
  function text() {
    if (!held) return "";
    const { start, end } = span();
    const rows = [];
    for (let line = start.line; line <= end.line; line += 1) {
      const row = held.rows.get(line);
      const from = line === start.line ? start.character : 0;
      const to = line === end.line ? end.character : row.text.length;
      rows.push({ text: row.text.slice(from, to), continuesAbove: row.continuesAbove });
    }
    return TerminalSelectionText.normalizeSelectionText(TerminalSelectionText.joinRows(rows));
  }

  // The text node and offset of `character` in `row`.
  function pointAt(row, character) {
    const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    let left = character;
    let last = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (left <= node.data.length) return { node, offset: left };
      left -= node.data.length;
      last = node;
    }
    return last ? { node: last, offset: last.data.length } : { node: row, offset: row.childNodes.length };
  }

  // The document's selection on the rows drawn of the held one: an end whose line is not drawn is put
  // at the edge of the drawn rows on its side; none when none of its lines is drawn.
  function show(drawn) {
    const last = drawn.offset + drawn.rows.length - 1;
    const { start, end } = span();
    if (end.line < drawn.offset || start.line > last) {
      if (held.shown) window.getSelection().removeAllRanges();
      held.shown = null;
      return;
    }
    const place = (mark) => {
      if (mark.line < drawn.offset) return { node: drawn.rows[0], offset: 0 };
      if (mark.line > last) return { node: drawn.rows.at(-1), offset: drawn.rows.at(-1).childNodes.length };
      return pointAt(drawn.rows[mark.line - drawn.offset], mark.character);
    };
    const anchor = place(held.anchor);
    const focus = place(held.focus);
    held.shown = { anchorNode: anchor.node, anchorOffset: anchor.offset, focusNode: focus.node, focusOffset: focus.offset };
    putBackEnds(held.shown);
  }

  // Draws `html` into the terminal of the held selection and draws the selection again on the lines
  // of it drawn: true. False, with nothing changed and the selection let go, when a line it covers is
  // drawn with other text or has left the history (of `totalLines` lines).
  function drawKeeping(terminal, html, totalLines) {
    const fresh = document.createElement("div");
    fresh.innerHTML = html;
    const drawn = drawnLines(fresh);
    const gone = [...held.rows].some(([line, row]) => {
      if (line >= totalLines) return true;
      const drawnRow = drawn ? drawn.rows[line - drawn.offset] : null;
      return Boolean(drawnRow) && drawnRow.textContent !== row.text;
    });
    if (gone) {
      letGo();
      return false;
    }
    terminal.replaceChildren(...fresh.childNodes);
    if (drawn) show(drawn);
    else hide();
    return true;
  }

  // The terminal of the held selection draws something else for now (the saved transcript).
  function hide() {
    if (held.shown) window.getSelection().removeAllRanges();
    held.shown = null;
  }

  // `dropped` lines left the top of the session's history: its lines are numbered that much lower, and
  // a selection whose lines left goes.
  function linesDropped(id, dropped) {
    if (!holds(id) || !(dropped > 0)) return;
    if (span().start.line < dropped) {
      letGo();
      return;
    }
    held.anchor = { ...held.anchor, line: held.anchor.line - dropped };
    held.focus = { ...held.focus, line: held.focus.line - dropped };
    held.rows = new Map([...held.rows].map(([line, row]) => [line - dropped, row]));
  }

  return {
    selectionEnds, touches, noteEnds, putBackEnds, drawnWindow, follow, letGo, holds, text, drawKeeping, linesDropped,
  };
})();
