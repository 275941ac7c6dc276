// Which lines the desktop page asks for and which answers it keeps
// (src/pages/web/desktop_watch_lines.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { TerminalView, TerminalOlderLines, DesktopWatchLines } = loadPageScripts(
  ["terminal_view.js", "terminal_older_lines.js", "desktop_watch_lines.js"], ["TerminalView", "TerminalOlderLines", "DesktopWatchLines"]);
const { watchLines, viewAcceptance, viewSignature, visibleLineCount, terminalPageLines,
  linesInView, viewLeftDrawnLines } = DesktopWatchLines;
const terminalTextHash = TerminalView.textHash;

const plain = (value) => JSON.parse(JSON.stringify(value));
const snapshot = (lineOffset, lineCount, totalLines = lineOffset + lineCount) => ({
  line_offset: lineOffset, total_lines: totalLines, lines: Array.from({ length: lineCount }, () => ({ cells: [] })),
});

describe("line counts of a terminal", () => {
  const cases = [
    { name: "no element counts as height 0", height: 0, page: 24, visible: 32 },
    { name: "a small terminal still asks for 32 lines", height: 360, page: 24, visible: 32 },
    { name: "a tall terminal asks for its page and 4 more", height: 900, page: 52, visible: 56 },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.equal(terminalPageLines(c.height, 18), c.page);
      assert.equal(visibleLineCount(c.height, 18), c.visible);
    });
  }
});

describe("watchLines", () => {
  const cases = [
    { name: "no snapshot yet follows the bottom", stored: undefined, options: {}, lines: { start_line: null, line_count: 40 } },
    { name: "following the bottom asks for the newest lines", stored: snapshot(500, 60), options: { follow: true },
      lines: { start_line: null, line_count: 40 } },
    { name: "a reader scrolled back keeps the drawn window", stored: snapshot(500, 60), options: {},
      lines: { start_line: 500, line_count: 60 } },
    { name: "the kept window is at least the visible count", stored: snapshot(500, 10), options: {},
      lines: { start_line: 500, line_count: 40 } },
    { name: "the kept window is capped at 960 lines", stored: snapshot(5000, 2000), options: {},
      lines: { start_line: 5000, line_count: 960 } },
    { name: "a step up with 2 older lines asks from line 0 and 2 more", stored: snapshot(2, 50),
      options: { expandUp: true }, lines: { start_line: 0, line_count: 52 } },
    { name: "a step up prepends at most 96 lines of a long window", stored: snapshot(1000, 200),
      options: { expandUp: true }, lines: { start_line: 904, line_count: 296 } },
    { name: "a step up prepends at least the visible count", stored: snapshot(1000, 20),
      options: { expandUp: true }, lines: { start_line: 960, line_count: 80 } },
    { name: "a step up is capped at 960 lines", stored: snapshot(5000, 900), options: { expandUp: true },
      lines: { start_line: 4904, line_count: 960 } },
    { name: "a step up without older lines is an ordinary request", stored: snapshot(0, 50),
      options: { expandUp: true }, lines: { start_line: 0, line_count: 50 } },
  ];
  for (const c of cases) {
    test(c.name, () => assert.deepEqual(plain(watchLines(c.stored, 40, c.options)), c.lines));
  }
});

// A history of 2001 lines whose newest 95 are drawn, as a reader meets it after `seq 1 2000`.
describe("the lines asked for at the reader's view", () => {
  const tail = snapshot(1906, 95, 2001);
  const view = (firstLine, lineCount = 30) => ({ firstLine, lineCount });
  const cases = [
    { name: "Home: the first lines, and two screens more", stored: tail, reader: view(0), options: {},
      lines: { start_line: 0, line_count: 90 } },
    { name: "Home with a step up under way: the first lines all the same", stored: tail, reader: view(0),
      options: { expandUp: true }, lines: { start_line: 0, line_count: 90 } },
    { name: "a jump to the middle: the middle, two screens above and below", stored: tail, reader: view(1000),
      options: {}, lines: { start_line: 940, line_count: 150 } },
    { name: "a view among the lines drawn keeps them", stored: tail, reader: view(1950), options: {},
      lines: { start_line: 1906, line_count: 95 } },
    { name: "a view reaching below the last line keeps them", stored: tail, reader: view(1980), options: {},
      lines: { start_line: 1906, line_count: 95 } },
    { name: "a view at the top of the lines drawn steps up next to them", stored: tail, reader: view(1906),
      options: { expandUp: true }, lines: { start_line: 1811, line_count: 190 } },
    { name: "a PageDown past the lines drawn from the top", stored: snapshot(0, 90, 2001), reader: view(95),
      options: {}, lines: { start_line: 35, line_count: 150 } },
    { name: "a short view still gets the visible count", stored: tail, reader: view(500, 5), options: {},
      lines: { start_line: 490, line_count: 40 } },
    { name: "a tall view gets at most 960 lines", stored: tail, reader: view(1000, 400), options: {},
      lines: { start_line: 200, line_count: 960 } },
    { name: "a reader following the output gets the newest lines", stored: snapshot(0, 90, 2001), reader: view(10),
      options: { follow: true }, lines: { start_line: null, line_count: 40 } },
  ];
  for (const c of cases) {
    test(c.name, () => assert.deepEqual(plain(watchLines(c.stored, 40, { ...c.options, reader: c.reader })),
      c.lines));
  }

  const left = [
    { name: "a view above the lines drawn", stored: tail, reader: view(0), left: true },
    { name: "a view partly below them", stored: snapshot(0, 90, 2001), reader: view(80), left: true },
    { name: "a view among them", stored: tail, reader: view(1950), left: false },
    { name: "no view", stored: tail, reader: null, left: false },
    { name: "nothing drawn yet", stored: undefined, reader: view(0), left: false },
  ];
  for (const c of left) test(`viewLeftDrawnLines: ${c.name}`, () => assert.equal(viewLeftDrawnLines(c.stored, c.reader), c.left));

  const geometry = [
    { name: "at the top", scrollTop: 0, clientHeight: 540, view: view(0, 30) },
    { name: "a line is in view from its first pixel on", scrollTop: 18 * 1000 - 1, clientHeight: 540, view: view(999, 30) },
    { name: "a part line below counts", scrollTop: 18 * 1000, clientHeight: 541, view: view(1000, 31) },
  ];
  for (const c of geometry) {
    test(`linesInView: ${c.name}`, () => assert.deepEqual(plain(linesInView(c.scrollTop, c.clientHeight, 18)), c.view));
  }
});

describe("viewAcceptance", () => {
  const now = 10000;
  const cases = [
    { name: "the first snapshot is taken", stored: undefined, incoming: snapshot(100, 40),
      verdict: { accept: true, giveUpHistory: false } },
    { name: "a tail snapshot during a scroll-back is dropped", stored: snapshot(100, 40), incoming: snapshot(120, 40),
      history: { requestedAt: now - 100 }, verdict: { accept: false, giveUpHistory: false } },
    { name: "a snapshot at the same offset during a scroll-back is dropped", stored: snapshot(100, 40),
      incoming: snapshot(100, 40), history: { requestedAt: now - 100 }, verdict: { accept: false, giveUpHistory: false } },
    { name: "such a snapshot once the request's patience is spent ends the wait", stored: snapshot(100, 40),
      incoming: snapshot(120, 40), history: { requestedAt: now - TerminalOlderLines.PATIENCE_MS },
      verdict: { accept: false, giveUpHistory: true } },
    { name: "the older lines arrive", stored: snapshot(100, 40), incoming: snapshot(4, 136),
      history: { requestedAt: now - 100 }, verdict: { accept: true, giveUpHistory: false } },
    { name: "a newer window does not pull down a reader of older lines", stored: snapshot(100, 40),
      incoming: snapshot(120, 40), followsBottom: false, verdict: { accept: false, giveUpHistory: false } },
    { name: "a newer window is followed at the bottom", stored: snapshot(100, 40), incoming: snapshot(120, 40),
      followsBottom: true, verdict: { accept: true, giveUpHistory: false } },
    { name: "the same window is redrawn for a reader of older lines", stored: snapshot(100, 40),
      incoming: snapshot(100, 40), followsBottom: false, verdict: { accept: true, giveUpHistory: false } },
    { name: "newer lines at the reader's view are taken", stored: snapshot(0, 90, 2001), incoming: snapshot(940, 150, 2001),
      followsBottom: false, reader: { firstLine: 1000, lineCount: 30 }, verdict: { accept: true, giveUpHistory: false } },
    { name: "newer lines away from a view the stored ones hold are not", stored: snapshot(0, 90, 2001),
      incoming: snapshot(1906, 95, 2001), followsBottom: false, reader: { firstLine: 10, lineCount: 30 },
      verdict: { accept: false, giveUpHistory: false } },
    { name: "newer lines are taken when the stored ones miss the view too", stored: snapshot(0, 90, 2001),
      incoming: snapshot(1906, 95, 2001), followsBottom: false, reader: { firstLine: 1000, lineCount: 30 },
      verdict: { accept: true, giveUpHistory: false } },
    { name: "a history cleared under a reader of older lines is taken", stored: snapshot(0, 40, 400),
      incoming: snapshot(5, 30, 35), followsBottom: false, reader: { firstLine: 2, lineCount: 30 },
      verdict: { accept: true, giveUpHistory: false } },
    { name: "a history cleared during a scroll-back is taken and ends the wait", stored: snapshot(100, 40, 400),
      incoming: snapshot(5, 30, 35), history: { requestedAt: now - 100 }, verdict: { accept: true, giveUpHistory: true } },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const verdict = viewAcceptance({ stored: c.stored, incoming: c.incoming, history: c.history ?? null,
        followsBottom: c.followsBottom ?? true, reader: c.reader ?? null, now });
      assert.deepEqual(plain(verdict), c.verdict);
    });
  }
});

describe("viewSignature", () => {
  const cell = (text, look = {}) => ({ text, fg: [225, 232, 240], bg: [12, 18, 24], ...look });
  const base = { line_offset: 3, total_lines: 10, columns: 80, rows: 24, plain_text: "ab\ncd",
    lines: [{ cells: [cell("a"), cell("b")] }, { cells: [cell("c"), cell("d")] }] };
  const withCells = (first, second = base.lines[1].cells) => ({ ...base, lines: [{ cells: first }, { cells: second }] });

  test("FNV-1a of the text's UTF-16 units", () => {
    assert.equal(terminalTextHash(""), 2166136261);
    assert.equal(terminalTextHash("a"), 0xe40c292c);
    assert.equal(terminalTextHash("foobar"), 0xbf9cf968);
  });

  test("starts with the window, the size and the text; no snapshot has none", () => {
    assert.ok(viewSignature(base).startsWith(`3:10:80:24:2:5:${terminalTextHash("ab\ncd")}:`));
    assert.equal(viewSignature(null), "");
  });

  // Each changed snapshot against `base`.
  const redraws = [
    { name: "text", changed: { ...base, plain_text: "ab\ncx", lines: withCells(base.lines[0].cells, [cell("c"), cell("x")]).lines } },
    { name: "a cell's text alone", changed: withCells([cell("a"), cell("x")]) },
    { name: "a foreground colour", changed: withCells([cell("a", { fg: [0, 0, 0] }), cell("b")]) },
    { name: "a background colour (a moving highlight)", changed: withCells([cell("a"), cell("b")], [cell("c", { bg: [60, 90, 140] }), cell("d")]) },
    { name: "the highlight on the other line", changed: withCells([cell("a", { bg: [60, 90, 140] }), cell("b", { bg: [60, 90, 140] })]) },
    { name: "inverse colours (the cursor) moved", changed: withCells([cell("a"), cell("b", { fg: [12, 18, 24], bg: [225, 232, 240] })]) },
    { name: "bold", changed: withCells([cell("a", { bold: true }), cell("b")]) },
    { name: "italic", changed: withCells([cell("a"), cell("b", { italic: true })]) },
    { name: "underlined", changed: withCells([cell("a", { underlined: 1 }), cell("b")]) },
    { name: "struck", changed: withCells([cell("a"), cell("b", { strikeout: true })]) },
    { name: "a cell's width alone", changed: withCells([cell("a", { wide: true }), cell("b")]) },
    { name: "a line's mark of going on from the line above alone",
      changed: { ...base, lines: [base.lines[0], { ...base.lines[1], continues_above: true }] } },
    { name: "a colour dropped", changed: withCells([cell("a", { bg: undefined }), cell("b")]) },
    { name: "a cell more on a line", changed: withCells([cell("a"), cell("b"), cell(" ")]) },
    { name: "a cell moved to the next line", changed: withCells([cell("a")], [cell("b"), cell("c"), cell("d")]) },
    { name: "the columns", changed: { ...base, columns: 81 } },
    { name: "the rows", changed: { ...base, rows: 25 } },
    { name: "the offset", changed: { ...base, line_offset: 4 } },
    { name: "the total", changed: { ...base, total_lines: 11 } },
  ];
  for (const c of redraws) {
    test(`redraws for ${c.name}`, () => {
      assert.notEqual(viewSignature(c.changed), viewSignature(base));
    });
  }

  // Snapshots that draw exactly as `base` does.
  const keeps = [
    { name: "an equal copy", same: plain(base) },
    { name: "colours in other arrays of the same values", same: withCells([cell("a", { fg: [225, 232, 240.4] }), cell("b")]) },
    { name: "absent flags and false ones", same: withCells([cell("a", { bold: false, italic: 0, underlined: null }), cell("b")]) },
    { name: "fields the terminal does not draw", same: { ...base, title: "t", cwd: "/x", cursor: { row: 1, column: 1 } } },
  ];
  for (const c of keeps) {
    test(`keeps the drawing for ${c.name}`, () => {
      assert.equal(viewSignature(c.same), viewSignature(base));
    });
  }
});
