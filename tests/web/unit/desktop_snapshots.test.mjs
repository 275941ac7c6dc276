// Which lines the desktop page asks for and which answers it keeps
// (src/remote_gateway/web/desktop_snapshots.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { snapshotRequestLines, snapshotAcceptance, terminalSnapshotSignature, terminalTextHash, visibleLineCount,
  terminalPageLines } = loadPageScripts(["desktop_snapshots.js"], ["snapshotRequestLines", "snapshotAcceptance",
  "terminalSnapshotSignature", "terminalTextHash", "visibleLineCount", "terminalPageLines"]);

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

describe("snapshotRequestLines", () => {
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
    test(c.name, () => assert.deepEqual(plain(snapshotRequestLines(c.stored, 40, c.options)), c.lines));
  }
});

describe("snapshotAcceptance", () => {
  const now = 10000;
  const cases = [
    { name: "the first snapshot is taken", stored: undefined, incoming: snapshot(100, 40),
      verdict: { accept: true, giveUpHistory: false } },
    { name: "a tail snapshot during a scroll-back is dropped", stored: snapshot(100, 40), incoming: snapshot(120, 40),
      history: { requestedAt: now - 100 }, verdict: { accept: false, giveUpHistory: false } },
    { name: "a snapshot at the same offset during a scroll-back is dropped", stored: snapshot(100, 40),
      incoming: snapshot(100, 40), history: { requestedAt: now - 100 }, verdict: { accept: false, giveUpHistory: false } },
    { name: "such a snapshot 2500 ms after the request ends the wait", stored: snapshot(100, 40),
      incoming: snapshot(120, 40), history: { requestedAt: now - 2501 }, verdict: { accept: false, giveUpHistory: true } },
    { name: "the older lines arrive", stored: snapshot(100, 40), incoming: snapshot(4, 136),
      history: { requestedAt: now - 100 }, verdict: { accept: true, giveUpHistory: false } },
    { name: "a newer window does not pull down a reader of older lines", stored: snapshot(100, 40),
      incoming: snapshot(120, 40), followsBottom: false, verdict: { accept: false, giveUpHistory: false } },
    { name: "a newer window is followed at the bottom", stored: snapshot(100, 40), incoming: snapshot(120, 40),
      followsBottom: true, verdict: { accept: true, giveUpHistory: false } },
    { name: "the same window is redrawn for a reader of older lines", stored: snapshot(100, 40),
      incoming: snapshot(100, 40), followsBottom: false, verdict: { accept: true, giveUpHistory: false } },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const verdict = snapshotAcceptance({ stored: c.stored, incoming: c.incoming, history: c.history ?? null,
        followsBottom: c.followsBottom ?? true, now });
      assert.deepEqual(plain(verdict), c.verdict);
    });
  }
});

describe("terminalSnapshotSignature", () => {
  const base = { line_offset: 3, total_lines: 10, columns: 80, rows: 24, lines: [{ cells: [{ text: "a", fg: [1, 1, 1] }] }],
    plain_text: "a" };

  test("FNV-1a of the text's UTF-16 units", () => {
    assert.equal(terminalTextHash(""), 2166136261);
    assert.equal(terminalTextHash("a"), 0xe40c292c);
    assert.equal(terminalTextHash("foobar"), 0xbf9cf968);
  });

  test("joins the window, the size and the text", () => {
    assert.equal(terminalSnapshotSignature(base), `3:10:80:24:1:1:${0xe40c292c}`);
    assert.equal(terminalSnapshotSignature(null), "");
  });

  test("a change of colours alone keeps the signature; a change of text does not", () => {
    const recoloured = { ...base, lines: [{ cells: [{ text: "a", fg: [9, 9, 9] }] }] };
    assert.equal(terminalSnapshotSignature(recoloured), terminalSnapshotSignature(base));
    assert.notEqual(terminalSnapshotSignature({ ...base, plain_text: "b" }), terminalSnapshotSignature(base));
  });
});
