// The terminal view both pages share (src/pages/web/terminal_view.js), each rule run once with
// each page's settings: the control page's (control_window_lines.js, control_terminal_html.js) and the desktop page's
// (desktop_watch_lines.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const controlScripts = loadPageScripts(["terminal_escape_html.js", "terminal_view.js", "control_window_lines.js", "control_terminal_html.js"],
  ["TerminalView", "ControlWindowLines", "ControlTerminalHtml"]);
const control = { ...controlScripts.ControlWindowLines, ...controlScripts.ControlTerminalHtml, TerminalView: controlScripts.TerminalView };
const desktopScripts = loadPageScripts(["terminal_view.js", "desktop_watch_lines.js"], ["TerminalView", "DesktopWatchLines"]);
const desktop = { ...desktopScripts.DesktopWatchLines, TerminalView: desktopScripts.TerminalView };

const SCREEN = { clientHeight: 360, lineHeight: 18 };
const PAGE_STEP = Math.floor(SCREEN.clientHeight * 0.85);

// Each page as its scripts ask for lines, decide a redraw and land the reader. `where` is "bottom"
// (following the output), "up" (scrolled back) or "top" (at the top, wanting older lines).
const PAGES = {
  control: {
    view: control.TerminalView,
    ask(stored, where) {
      const shown = stored.lines.length;
      if (where === "bottom") return control.newestLines();
      if (where === "up") return control.shownLines(stored.line_offset, shown);
      return control.linesWithEarlierPage(stored.line_offset, shown,
        control.historyPageLines(SCREEN.clientHeight, SCREEN.lineHeight));
    },
    mustRedraw: (drawn, incoming) => control.TerminalView.mustRedraw(drawn, incoming, control.CONTROL_DRAWING),
    landing: ({ pageUp }) => (pageUp ? null : control.controlLandingAfterOlderLines(SCREEN.clientHeight)),
  },
  desktop: {
    view: desktop.TerminalView,
    ask(stored, where) {
      const visible = desktop.visibleLineCount(SCREEN.clientHeight, SCREEN.lineHeight);
      const lines = desktop.watchLines(stored, visible,
        { follow: where === "bottom", expandUp: where === "top" });
      return { startLine: lines.start_line, lineCount: lines.line_count };
    },
    mustRedraw: (drawn, incoming) =>
      desktop.viewSignature(drawn) !== desktop.viewSignature(incoming),
    landing: ({ pageUp }) => desktop.desktopLandingAfterOlderLines(pageUp, PAGE_STEP),
  },
};

const stored = (lineOffset, lineCount, totalLines = lineOffset + lineCount) => ({
  line_offset: lineOffset, total_lines: totalLines, lines: Array.from({ length: lineCount }, () => ({ cells: [] })),
});

describe("which window to ask for", () => {
  // want: [startLine, lineCount] for each page
  const cases = [
    { name: "at the bottom, the newest lines", stored: stored(400, 50), where: "bottom",
      want: { control: [null, 160], desktop: [null, 32] } },
    { name: "scrolled up, the lines shown stay", stored: stored(40, 50, 600), where: "up",
      want: { control: [40, 160], desktop: [40, 50] } },
    { name: "scrolled up with more lines than the least, all of them", stored: stored(40, 300, 600), where: "up",
      want: { control: [40, 300], desktop: [40, 300] } },
    { name: "at the top with older lines, a step of them on top", stored: stored(40, 50, 600), where: "top",
      want: { control: [14, 186], desktop: [0, 90] } },
    { name: "at the top with many older lines, a whole step", stored: stored(500, 200, 900), where: "top",
      want: { control: [474, 226], desktop: [404, 296] } },
    { name: "at the top of everything, nothing older to add", stored: stored(0, 50, 600), where: "top",
      want: { control: [0, 160], desktop: [0, 50] } },
    { name: "never more than the page's most", stored: stored(8000, 6000, 20000), where: "top",
      want: { control: [7974, 5000], desktop: [7904, 960] } },
  ];
  for (const [page, settings] of Object.entries(PAGES)) {
    for (const c of cases) {
      test(`${page}: ${c.name}`, () => {
        const { startLine, lineCount } = settings.ask(c.stored, c.where);
        assert.deepEqual([startLine, lineCount], c.want[page]);
      });
    }
  }
});

describe("which snapshots must be redrawn", () => {
  const cell = (text, look = {}) => ({ text, fg: [1, 2, 3], bg: [4, 5, 6], ...look });
  const drawn = {
    line_offset: 10, total_lines: 40, columns: 80, rows: 24, plain_text: "ab", title: "one",
    cursor: { row: 0, column: 1, hidden: false }, lines: [{ cells: [cell("a"), cell("b")] }],
  };
  const withLine = (cells, more = {}) => ({ ...drawn, lines: [{ cells }], ...more });
  // redraw: whether each page redraws
  const cases = [
    { name: "the same snapshot again", incoming: { ...drawn }, redraw: { control: false, desktop: false } },
    { name: "a field not drawn (the title)", incoming: { ...drawn, title: "two" },
      redraw: { control: false, desktop: false } },
    { name: "other text", incoming: withLine([cell("a"), cell("c")], { plain_text: "ac" }),
      redraw: { control: true, desktop: true } },
    { name: "a colour alone", incoming: withLine([cell("a"), cell("b", { bg: [9, 9, 9] })]),
      redraw: { control: true, desktop: true } },
    { name: "a style alone", incoming: withLine([cell("a", { bold: true }), cell("b")]),
      redraw: { control: true, desktop: true } },
    { name: "another size", incoming: { ...drawn, columns: 100 }, redraw: { control: true, desktop: true } },
    { name: "another offset", incoming: { ...drawn, line_offset: 11 }, redraw: { control: true, desktop: true } },
    { name: "more lines in all", incoming: { ...drawn, total_lines: 41 }, redraw: { control: true, desktop: true } },
    // Only the control page draws the cursor.
    { name: "the cursor alone", incoming: { ...drawn, cursor: { row: 0, column: 0, hidden: false } },
      redraw: { control: true, desktop: false } },
    { name: "the cursor hidden", incoming: { ...drawn, cursor: { row: 0, column: 1, hidden: true } },
      redraw: { control: true, desktop: false } },
    { name: "a wrap one column early alone", incoming: { ...drawn, lines: [{ ...drawn.lines[0], wraps_early: true }] },
      redraw: { control: true, desktop: true } },
  ];
  for (const [page, settings] of Object.entries(PAGES)) {
    test(`${page}: nothing drawn yet`, () => assert.equal(settings.mustRedraw(undefined, drawn), true));
    for (const c of cases) {
      test(`${page}: ${c.name}`, () => assert.equal(settings.mustRedraw(drawn, c.incoming), c.redraw[page]));
    }
  }
});

describe("where the reader lands when older lines arrive", () => {
  // Before the request the reader was 10 px from the top of 1000 px; the older lines add `grown` px.
  const before = { scrollTop: 10, scrollHeight: 1000 };
  // want: the scrollTop for each page (null: the page has no such step)
  const cases = [
    { name: "a step of older lines", grown: 500, pageUp: false, want: { control: 140, desktop: 510 } },
    { name: "a step smaller than a screen", grown: 200, pageUp: false, want: { control: 0, desktop: 210 } },
    { name: "a page-up", grown: 500, pageUp: true, want: { control: null, desktop: 204 } },
    { name: "a page-up past the top", grown: 100, pageUp: true, want: { control: null, desktop: 0 } },
  ];
  for (const [page, settings] of Object.entries(PAGES)) {
    for (const c of cases) {
      if (c.want[page] === null) continue;
      test(`${page}: ${c.name}`, () => {
        const landing = settings.landing(c);
        assert.equal(settings.view.scrollTopAfterOlderLines(before, before.scrollHeight + c.grown, landing), c.want[page]);
      });
    }
  }
});

describe("where a terminal rests after a redraw", () => {
  const box = { scrollHeight: 1000, clientHeight: 300 };
  const cases = [
    { name: "nothing recorded follows the output", recorded: undefined, want: 1000 },
    { name: "a reader following the output", recorded: { scrollTop: 50, followBottom: true }, want: 1000 },
    { name: "a reader scrolled back stays", recorded: { scrollTop: 50, followBottom: false }, want: 50 },
    { name: "a place below the end is the end", recorded: { scrollTop: 900, followBottom: false }, want: 700 },
    { name: "a place above the top is the top", recorded: { scrollTop: -5, followBottom: false }, want: 0 },
  ];
  for (const [page, settings] of Object.entries(PAGES)) {
    for (const c of cases) {
      test(`${page}: ${c.name}`, () => assert.equal(settings.view.restingScrollTop(c.recorded, box), c.want));
    }
  }
});

describe("the cells drawn of a line the screen wrapped", () => {
  const cells = (text) => [...text].map((character) => ({ text: character }));
  const drawnText = (line, next) => desktop.TerminalView.lineCells([line, next], 0, 5).map((cell) => cell.text).join("");
  const goesOn = { cells: cells("z"), continues_above: true };
  const cases = [
    { name: "filled with blanks to the width", line: { cells: cells("ab") }, next: goesOn, want: "ab   " },
    { name: "to one column less when it wrapped early", line: { cells: cells("abcd"), wraps_early: true }, next: goesOn,
      want: "abcd" },
    { name: "a wide character's two columns counted", line: { cells: [{ text: "中", wide: true }, { text: " " }], wraps_early: true },
      next: goesOn, want: "中   " },
    { name: "full already", line: { cells: cells("abcde") }, next: goesOn, want: "abcde" },
    { name: "a line that ends there as it is", line: { cells: cells("ab") }, next: { cells: cells("z") }, want: "ab" },
  ];
  for (const c of cases) test(c.name, () => assert.equal(drawnText(c.line, c.next), c.want));
});
