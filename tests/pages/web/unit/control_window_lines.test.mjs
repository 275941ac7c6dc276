// Which lines of a terminal the control page asks for (src/pages/web/control_window_lines.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { newestLines, shownLines, historyPageLines, linesWithEarlierPage } = loadPageScripts(
  ["terminal_view.js", "control_window_lines.js"], ["ControlWindowLines"]).ControlWindowLines;

const fields = ({ startLine, lineCount }) => ({ startLine, lineCount });

test("a reader following the output gets the newest 160 lines", () => {
  assert.deepEqual(fields(newestLines()), { startLine: null, lineCount: 160 });
});

describe("shownLines", () => {
  const cases = [
    { name: "fewer lines shown than at first still asks for 160", offset: 40, shown: 10, want: [40, 160] },
    { name: "every line shown is kept", offset: 40, shown: 900, want: [40, 900] },
    { name: "no more than 5000 lines", offset: 0, shown: 7000, want: [0, 5000] },
    { name: "an unknown offset starts at the first line", offset: undefined, shown: 0, want: [0, 160] },
    { name: "a negative offset starts at the first line", offset: -3, shown: 0, want: [0, 160] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const [startLine, lineCount] = c.want;
      assert.deepEqual(fields(shownLines(c.offset, c.shown)), { startLine, lineCount });
    });
  }
});

describe("historyPageLines", () => {
  const cases = [
    { name: "a screenful and six lines more", height: 360, lineHeight: 18, want: 26 },
    { name: "a part line counts as a line", height: 361, lineHeight: 18, want: 27 },
    { name: "never fewer than 24", height: 100, lineHeight: 18, want: 24 },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.equal(historyPageLines(c.height, c.lineHeight), c.want);
    });
  }
});

describe("linesWithEarlierPage", () => {
  const cases = [
    { name: "a page above the lines shown, which are kept", offset: 1000, shown: 200, want: [970, 230] },
    { name: "fewer lines shown than at first count as 160", offset: 1000, shown: 10, want: [970, 190] },
    { name: "near the first line only the lines there are", offset: 10, shown: 200, want: [0, 210] },
    { name: "no more than 5000 lines", offset: 10000, shown: 4990, want: [9970, 5000] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const [startLine, lineCount] = c.want;
      const pageLines = 30;
      assert.deepEqual(fields(linesWithEarlierPage(c.offset, c.shown, pageLines)), { startLine, lineCount });
    });
  }
});
