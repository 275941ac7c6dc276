// The control page's choices of which lines to ask for (the rule is TerminalView.windowToAsk): 160
// lines at first, up to 5000, and a screenful and a few more at each step back.
const ControlWindowLines = (() => {
  const CONTROL_WINDOW = { least: 160, most: 5000 };

  // For a reader following the output.
  function newestLines() {
    return TerminalView.windowToAsk(null, CONTROL_WINDOW);
  }

  // For a reader scrolled back: the lines shown now, from lineOffset on, stay where they are.
  function shownLines(lineOffset, shownCount) {
    return TerminalView.windowToAsk({ lineOffset, lineCount: shownCount }, CONTROL_WINDOW);
  }

  // A reader at the top who asked for older lines sees the last screen of them
  // (TerminalView.scrollTopAfterOlderLines).
  function controlLandingAfterOlderLines(clientHeight) {
    return { stepBack: clientHeight, fromTop: true };
  }

  // How many earlier lines a reader at the top gets at once: a screenful and a few more.
  function historyPageLines(screenHeight, lineHeight) {
    return Math.max(24, Math.ceil(screenHeight / lineHeight) + 6);
  }

  // For a reader at the top of the lines shown (from lineOffset > 0 on): those lines and a page of
  // earlier ones above them.
  function linesWithEarlierPage(lineOffset, shownCount, pageLines) {
    return TerminalView.windowToAsk({ lineOffset, lineCount: shownCount }, { ...CONTROL_WINDOW, earlierLines: pageLines });
  }

  return {
    newestLines, shownLines, controlLandingAfterOlderLines, historyPageLines, linesWithEarlierPage,
  };
})();
