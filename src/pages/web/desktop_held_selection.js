// A selection held in a terminal kept through the drawing that need not destroy it. A pane laid out
// anew takes the very terminal element along and its selection is put back; a terminal drawn anew
// keeps it when the lines it covers read as before: its ends, noted as a line of the history and a
// character of that line's row, are put on the new rows.
const DesktopHeldSelection = (() => {
  const ROW = ".terminal-row";

  function selectionInside(element) {
    const selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
    if (!element.contains(selection.anchorNode) || !element.contains(selection.focusNode)) return null;
    return selection;
  }

  // Whether a selection has an end in `terminal`.
  function touches(terminal) {
    const selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return false;
    return terminal.contains(selection.anchorNode) || terminal.contains(selection.focusNode);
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
    const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
    const row = element && element.closest(ROW);
    const index = row ? drawn.rows.indexOf(row) : -1;
    if (index < 0) return null;
    const before = document.createRange();
    before.setStart(row, 0);
    before.setEnd(node, offset);
    return { line: drawn.offset + index, character: before.toString().length };
  }

  // The held selection of `terminal` as history lines: {anchor, focus, texts} (texts: line -> the row's
  // text), or null when it cannot be put on rows drawn anew.
  function noteLines(terminal) {
    const ends = noteEnds(terminal);
    const drawn = ends && drawnLines(terminal);
    if (!drawn) return null;
    const anchor = endMark(drawn, ends.anchorNode, ends.anchorOffset);
    const focus = endMark(drawn, ends.focusNode, ends.focusOffset);
    if (!anchor || !focus) return null;
    const texts = new Map();
    for (let line = Math.min(anchor.line, focus.line); line <= Math.max(anchor.line, focus.line); line += 1) {
      texts.set(line, drawn.rows[line - drawn.offset].textContent);
    }
    return { anchor, focus, texts };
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

  // Draws `html` into `terminal` keeping the selection noted in `marks` (noteLines): true when every
  // line it covers reads as before in the new drawing, which then replaces the old one; false, with
  // nothing changed, otherwise.
  function drawKeeping(terminal, html, marks) {
    if (!marks) return false;
    const fresh = document.createElement("div");
    fresh.innerHTML = html;
    const drawn = drawnLines(fresh);
    if (!drawn) return false;
    for (const [line, text] of marks.texts) {
      const row = drawn.rows[line - drawn.offset];
      if (!row || row.textContent !== text) return false;
    }
    terminal.replaceChildren(...fresh.childNodes);
    const anchor = pointAt(drawn.rows[marks.anchor.line - drawn.offset], marks.anchor.character);
    const focus = pointAt(drawn.rows[marks.focus.line - drawn.offset], marks.focus.character);
    putBackEnds({ anchorNode: anchor.node, anchorOffset: anchor.offset, focusNode: focus.node, focusOffset: focus.offset });
    return true;
  }

  return {
    touches, noteEnds, putBackEnds, drawnWindow, noteLines, drawKeeping,
  };
})();
