// A view's lines as the gateway writes them, runs of cells alike in style and width with their texts
// joined, made back into the cells both pages draw: one cell per code point of a run's text (or as many
// code points a cell as its `cells` counts), and after each character of a `wide` run but a line's last
// its right half, a blank in the default colours. Lines that come with their cells already are kept.
const TerminalLineRuns = (() => {
  const RIGHT_HALF = Object.freeze({
    text: " ", fg: Object.freeze([225, 232, 240]), bg: Object.freeze([12, 18, 24]), bold: false, italic: false,
    underlined: false, strikeout: false,
  });

  // The texts of a run's cells, `counts` code points each.
  function countedCells(text, counts) {
    const codePoints = Array.from(text);
    let start = 0;
    return counts.map((count) => codePoints.slice(start, (start += count)).join(""));
  }

  function lineCells(runs) {
    const cells = [];
    // A run writes only the members of its style that differ from those of the run before it.
    let look = { fg: undefined, bg: undefined, bold: false, italic: false, underlined: false, strikeout: false };
    for (const run of runs) {
      if (!run) continue;
      look = {
        fg: run.fg ?? look.fg, bg: run.bg ?? look.bg, bold: run.bold ?? look.bold, italic: run.italic ?? look.italic,
        underlined: run.underlined ?? look.underlined, strikeout: run.strikeout ?? look.strikeout,
      };
      const text = String(run.text ?? "");
      const wide = run.wide === true;
      const { fg, bg, bold, italic, underlined, strikeout } = look;
      for (const character of Array.isArray(run.cells) ? countedCells(text, run.cells) : text) {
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
