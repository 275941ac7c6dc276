// Text selected in a terminal as it is copied: the rows as the program printed them (a row the screen
// wrapped joined to the row it goes on from), line ends as LF, and a column of single characters (a
// narrow pane wrapping a word one character per line) joined back into the word.
const TerminalSelectionText = (() => {
  function normalizeSelectionText(text) {
    const normalized = String(text ?? "").replace(/\r\n?/g, "\n");
    const filled = normalized.split("\n").map((line) => line.trim()).filter((line) => line !== "");
    if (filled.length >= 4 && filled.every((line) => Array.from(line).length === 1)) return filled.join("");
    return normalized;
  }

  // Rows ({text, continuesAbove}) as one text: a line break before each row but those that go on from
  // the row above.
  function joinRows(rows) {
    return rows.map((row, index) => (index > 0 && !row.continuesAbove ? "\n" : "") + row.text).join("");
  }

  // The rows (elements matching `rowSelector`, marked `continues` when they go on from the row above)
  // that the selection's range covers, each with the text selected in it; none when it covers no row.
  function selectedRows(selection, rowSelector) {
    if (!selection || selection.rangeCount === 0) return [];
    const range = selection.getRangeAt(0);
    const common = range.commonAncestorContainer;
    const element = common.nodeType === Node.ELEMENT_NODE ? common : common.parentElement;
    if (!element) return [];
    const enclosing = element.closest(rowSelector);
    const rows = enclosing ? [enclosing] : [...element.querySelectorAll(rowSelector)].filter((row) => range.intersectsNode(row));
    return rows.map((row) => {
      const part = document.createRange();
      part.selectNodeContents(row);
      if (range.compareBoundaryPoints(Range.START_TO_START, part) > 0) part.setStart(range.startContainer, range.startOffset);
      if (range.compareBoundaryPoints(Range.END_TO_END, part) < 0) part.setEnd(range.endContainer, range.endOffset);
      return { text: part.toString(), continuesAbove: row.classList.contains("continues") };
    });
  }

  // The selection's text as copied from a terminal whose rows match `rowSelector`.
  function selectedTerminalText(selection, rowSelector) {
    const rows = selectedRows(selection, rowSelector);
    return normalizeSelectionText(rows.length > 0 ? joinRows(rows) : String(selection ?? ""));
  }

  return {
    normalizeSelectionText, joinRows, selectedTerminalText,
  };
})();
