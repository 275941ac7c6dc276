// A view's lines written as runs made back into the cells the pages draw
// (src/pages/web/terminal_line_runs.js), and pushed views made whole from runs.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { TerminalLineRuns, TerminalViewUpdates } = loadPageScripts(
  ["terminal_view.js", "terminal_line_runs.js", "terminal_view_updates.js"], ["TerminalLineRuns", "TerminalViewUpdates"]);

const RED = { fg: [255, 0, 0], bg: [12, 18, 24], bold: false, italic: false, underlined: false, strikeout: false };
const BOLD = { ...RED, bold: true };
const PLAIN = { fg: [225, 232, 240], bg: [12, 18, 24], bold: false, italic: false, underlined: false, strikeout: false };
const STRUCK = { ...RED, strikeout: true };
const cell = (text, look, wide = false) => (wide ? { text, ...look, wide: true } : { text, ...look });
const RIGHT_HALF = cell(" ", PLAIN);

// Plain copies, comparable across the script's realm.
const plain = (value) => JSON.parse(JSON.stringify(value));
const cellsOf = (runs, extra = {}) => plain(TerminalLineRuns.withCells({ lines: [{ runs, ...extra }] }).lines[0]);

test("runs become one cell per character, a wide character's right half put back but at a line's end", () => {
  const cases = [
    { name: "no runs", runs: [], cells: [] },
    { name: "one run", runs: [{ text: "ab", ...RED }], cells: [cell("a", RED), cell("b", RED)] },
    { name: "two styles", runs: [{ text: "a", ...RED }, { text: "b", ...BOLD }], cells: [cell("a", RED), cell("b", BOLD)] },
    { name: "struck text", runs: [{ text: "s", ...STRUCK }, { text: "t", ...RED }], cells: [cell("s", STRUCK), cell("t", RED)] },
    { name: "characters beyond ASCII and outside the basic plane", runs: [{ text: "─é😀", ...PLAIN }],
      cells: [cell("─", PLAIN), cell("é", PLAIN), cell("😀", PLAIN)] },
    { name: "wide characters at the line's end", runs: [{ text: "中文", ...RED, wide: true }],
      cells: [cell("中", RED, true), RIGHT_HALF, cell("文", RED, true)] },
    { name: "wide characters followed by more", runs: [{ text: "😀", ...PLAIN, wide: true }, { text: "x", ...RED }],
      cells: [cell("😀", PLAIN, true), RIGHT_HALF, cell("x", RED)] },
    { name: "a run's style members left out are the run's before it", runs: [{ text: "a", ...RED }, { text: "中", wide: true },
      { text: "b", bold: true }, { text: "c", strikeout: true }, { text: "d", fg: PLAIN.fg, bold: false, strikeout: false }],
    cells: [cell("a", RED), cell("中", RED, true), RIGHT_HALF, cell("b", BOLD), cell("c", { ...BOLD, strikeout: true }),
      cell("d", { ...PLAIN })] },
    { name: "cells of several code points or none", runs: [{ text: "e\u0301ab", ...PLAIN, cells: [2, 0, 1, 1] },
      { text: "👩‍💻🇯🇵中", ...PLAIN, wide: true, cells: [3, 2, 1] }, { text: " ", ...PLAIN }],
      cells: [cell("e\u0301", PLAIN), cell("", PLAIN), cell("a", PLAIN), cell("b", PLAIN), cell("👩‍💻", PLAIN, true), RIGHT_HALF,
        cell("🇯🇵", PLAIN, true), RIGHT_HALF, cell("中", PLAIN, true), RIGHT_HALF, cell(" ", PLAIN)] },
  ];
  for (const c of cases) {
    assert.deepEqual(cellsOf(c.runs), { cells: c.cells }, c.name);
  }
  assert.deepEqual(cellsOf([{ text: "a", ...RED }], { continues_above: true, wraps_early: true }),
    { cells: [cell("a", RED)], continues_above: true, wraps_early: true }, "the line's marks stay");
  const older = { lines: [{ cells: [cell("a", RED)] }] };
  assert.deepEqual(plain(TerminalLineRuns.withCells(older)), older, "a line that comes with its cells is kept");
});

test("a pushed view and its changes, written as runs, are made whole with their cells", () => {
  const runsLine = (text) => ({ runs: [{ text, ...PLAIN }] });
  const first = { id: "s1", line_offset: 0, total_lines: 2, lines: [runsLine("ab"), runsLine("cd")], plain_text: "ab\ncd" };
  TerminalViewUpdates.take({ type: "view", view: first });
  const made = TerminalViewUpdates.take({ type: "view_changes", changed: [[1, 2]], line_count: 2,
    view: { ...first, lines: [runsLine("xy")], plain_text: "xy" } });
  assert.deepEqual(plain(made.lines), [{ cells: [cell("a", PLAIN), cell("b", PLAIN)] }, { cells: [cell("x", PLAIN), cell("y", PLAIN)] }]);
  assert.equal(made.plain_text, "ab\nxy");
});
