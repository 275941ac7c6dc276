// Which lines of a terminal to ask for: lineCount lines from startLine on, or the newest ones when
// startLine is null.
const INITIAL_TERMINAL_LINES = 160;
const MAX_TERMINAL_RENDER_LINES = 5000;

// For a reader following the output.
function newestLines() {
  return { startLine: null, lineCount: INITIAL_TERMINAL_LINES };
}

// For a reader scrolled back: the lines shown now, from lineOffset on, stay where they are.
function shownLines(lineOffset, shownCount) {
  return {
    startLine: Math.max(0, lineOffset || 0),
    lineCount: Math.min(MAX_TERMINAL_RENDER_LINES, Math.max(shownCount, INITIAL_TERMINAL_LINES)),
  };
}

// How many earlier lines a reader at the top gets at once: a screenful and a few more.
function historyPageLines(screenHeight, lineHeight) {
  return Math.max(24, Math.ceil(screenHeight / lineHeight) + 6);
}

// For a reader at the top of the lines shown (from lineOffset > 0 on): those lines and a page of
// earlier ones above them.
function linesWithEarlierPage(lineOffset, shownCount, pageLines) {
  const startLine = Math.max(0, lineOffset - pageLines);
  const shown = Math.max(shownCount, INITIAL_TERMINAL_LINES);
  return { startLine, lineCount: Math.min(MAX_TERMINAL_RENDER_LINES, shown + (lineOffset - startLine)) };
}
