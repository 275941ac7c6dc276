// A view's lines as the gateway writes them, runs of cells alike in style and width with their texts
// joined, made back into the cells both pages draw: one cell per code point of a run's text (the whole
// text for a run of `one_cell`), and after each character of a `wide` run but a line's last its right
// half, a blank in the default colours. Lines that come with their cells already are kept.
const TerminalLineRuns = (() => {
  const RIGHT_HALF = Object.freeze({
    text: " ", fg: Object.freeze([225, 232, 240]), bg: Object.freeze([12, 18, 24]), bold: false, italic: false,
    underlined: false, strikeout: false,
  });

  function lineCells(runs) {
    const cells = [];
    for (const run of runs) {
      if (!run) continue;
      const text = String(run.text ?? "");
      const wide = run.wide === true;
      const { fg, bg } = run;
      const bold = run.bold === true;
      const italic = run.italic === true;
      const underlined = run.underlined === true;
      const strikeout = run.strikeout === true;
      for (const character of run.one_cell === true ? [text] : text) {
        if (!wide) {
          cells.push({ text: character, fg, bg, bold, italic, underlined, strikeout });
          continue;
        }
        cells.push({ text: character, fg, bg, bold, italic, underlined, strikeout, wide }, RIGHT_HALF);
      }
    }
    if (cells.length > 0 && cells[cells.length - 1] === RIGHT_HALF) cells.pop();
    return cells;
  }

  function line(written) {
    if (!written || Array.isArray(written.cells) || !Array.isArray(written.runs)) return written;
    const { runs, ...rest } = written;
    return { ...rest, cells: lineCells(runs) };
  }

  // The view with every line's cells.
  function withCells(view) {
    if (!view || !Array.isArray(view.lines)) return view;
    return { ...view, lines: view.lines.map(line) };
  }

  return { withCells };
})();
