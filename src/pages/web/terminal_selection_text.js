// Text selected in a terminal as it is copied: line ends as LF; a column of single characters (a
// narrow pane wrapping a word one character per line) joined back into the word.
const TerminalSelectionText = (() => {
  function normalizeSelectionText(text) {
    const normalized = String(text ?? "").replace(/\r\n?/g, "\n");
    const filled = normalized.split("\n").map((line) => line.trim()).filter((line) => line !== "");
    if (filled.length >= 4 && filled.every((line) => Array.from(line).length === 1)) return filled.join("");
    return normalized;
  }

  return {
    normalizeSelectionText,
  };
})();
