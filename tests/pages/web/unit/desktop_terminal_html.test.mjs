// A desktop terminal drawn from a snapshot (src/pages/web/desktop_terminal_html.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { DesktopTerminalHtml } = loadPageScripts(
  ["terminal_escape_html.js", "terminal_view.js", "desktop_watch_lines.js", "desktop_terminal_html.js"],
  ["DesktopTerminalHtml"]);
const { terminalRowHtml, terminalViewHtml, rgbCss, keptRows } = DesktopTerminalHtml;

const LOOK = { fg: [1, 2, 3], bg: [4, 5, 6] };
const cell = (text, look = {}) => ({ text, ...LOOK, ...look });
const WIDE = { wide: true };

// A row's spans as [classes, columns, text]; fails on anything else in the row.
function spansOf(rowHtml) {
  const row = /^<div class="terminal-row">(.*)<\/div>$/s.exec(rowHtml);
  assert.ok(row, rowHtml);
  const spans = [...row[1].matchAll(/<span class="([^"]*)" style="([^"]*)">([^<]*)<\/span>/g)];
  assert.equal(spans.map((span) => span[0]).join(""), row[1], "only spans in the row");
  return spans.map(([, classes, style, text]) => {
    const width = /width:calc\(var\(--measured-term-cell-width\) \* (\d+)\)/.exec(style);
    return [classes, width ? Number(width[1]) : 1, text];
  });
}

describe("terminalRowHtml", () => {
  const cases = [
    { name: "alike printable cells share one element spanning their columns", cells: [cell("l"), cell("s"), cell(" "), cell("-")],
      spans: [["terminal-cell", 4, "ls -"]] },
    { name: "empty text is a blank column", cells: [cell("a"), cell(""), {}, cell("b")],
      spans: [["terminal-cell", 2, "a "], ["terminal-cell", 1, " "], ["terminal-cell", 1, "b"]] },
    { name: "every change of look starts an element with its flags", cells: [cell("a"), cell("b", { bold: true }),
      cell("c", { italic: true, underlined: true }), cell("d", { fg: [9, 9, 9] }), cell("e", { strikeout: true }),
      cell("f", { underlined: true, strikeout: true })],
      spans: [["terminal-cell", 1, "a"], ["terminal-cell bold", 1, "b"], ["terminal-cell italic underlined", 1, "c"],
        ["terminal-cell", 1, "d"], ["terminal-cell strikeout", 1, "e"], ["terminal-cell underlined strikeout", 1, "f"]] },
    { name: "a wide character takes two columns and its right half is not drawn",
      cells: [cell("a"), cell("中", WIDE), cell(" "), cell("b")],
      spans: [["terminal-cell", 1, "a"], ["terminal-cell wide", 1, "中"], ["terminal-cell", 1, "b"]] },
    { name: "the server's layout says which cells are wide, whatever their characters",
      cells: [cell("✅", WIDE), cell(" "), cell("🚀", WIDE), cell(" "), cell("𠀀", WIDE), cell(" "), cell("中"), cell("b")],
      spans: [["terminal-cell wide", 1, "✅"], ["terminal-cell wide", 1, "🚀"], ["terminal-cell wide", 1, "𠀀"],
        ["terminal-cell", 1, "中"], ["terminal-cell", 1, "b"]] },
    { name: "other non-ASCII text keeps a cell of its own", cells: [cell("a"), cell("é"), cell("b")],
      spans: [["terminal-cell", 1, "a"], ["terminal-cell", 1, "é"], ["terminal-cell", 1, "b"]] },
    { name: "markup in cells is text", cells: [cell("<"), cell("&"), cell('"')],
      spans: [["terminal-cell", 3, "&lt;&amp;&quot;"]] },
  ];
  for (const c of cases) test(c.name, () => assert.deepEqual(spansOf(terminalRowHtml(c.cells)), c.spans));

  test("colours are forced to integers 0 to 255 before they reach a style", () => {
    const html = terminalRowHtml([{ text: "x", fg: ["255);background:url(x)", 300, -1], bg: [1.9, null, "7"] }]);
    assert.match(html, /color:rgb\(0, 255, 0\);background-color:rgb\(1, 0, 7\)/);
    assert.doesNotMatch(html, /url/);
  });
});

describe("rgbCss", () => {
  const fallback = [219, 231, 243];
  const cases = [
    { value: [1, 2, 3], css: "rgb(1, 2, 3)" },
    { value: [1, 2, 3, 4], css: "rgb(1, 2, 3)" },
    { value: [1, 2], css: "rgb(219, 231, 243)" },
    { value: "red", css: "rgb(219, 231, 243)" },
    { value: undefined, css: "rgb(219, 231, 243)" },
  ];
  for (const c of cases) test(JSON.stringify(c.value) ?? "undefined", () => assert.equal(rgbCss(c.value, fallback), c.css));
});

describe("terminalViewHtml", () => {
  const spacers = (html) => [...html.matchAll(/class="terminal-spacer" style="height:calc\(var\(--measured-term-row-height\) \* (\d+)\)"/g)]
    .map((match) => Number(match[1]));

  test("a snapshot without lines waits for output", () => {
    for (const snapshot of [undefined, {}, { lines: [] }]) {
      assert.equal(terminalViewHtml(snapshot), '<pre class="terminal-plain">等待输出...</pre>');
    }
  });

  test("spacers stand for the lines above and below the window", () => {
    const lines = Array.from({ length: 50 }, () => ({ cells: [cell("x")] }));
    const html = terminalViewHtml({ line_offset: 100, total_lines: 200, lines });
    assert.deepEqual(spacers(html), [100, 50]);
    assert.equal(html.match(/class="terminal-row"/g).length, 50);
  });

  test("a row the screen wrapped is marked, and the row it goes on from is filled to the width", () => {
    const lines = [{ cells: [cell("a"), cell("b")] }, { cells: [cell("c")], continues_above: true }, { cells: [cell("d")] }];
    const rows = [...terminalViewHtml({ line_offset: 0, total_lines: 3, columns: 5, lines })
      .matchAll(/<div class="(terminal-row[^"]*)">(.*?)<\/div>/g)]
      .map(([, classes, html]) => [classes, html.replace(/<[^>]*>/g, "")]);
    assert.deepEqual(rows, [["terminal-row", "ab   "], ["terminal-row continues", "c"], ["terminal-row", "d"]]);
  });

  test("the tail of a history has no spacer below; a short total counts the drawn lines", () => {
    const lines = [{ cells: [cell("x")] }, { cells: [cell("y")] }];
    assert.deepEqual(spacers(terminalViewHtml({ line_offset: 8, total_lines: 10, lines })), [8]);
    assert.deepEqual(spacers(terminalViewHtml({ line_offset: 0, total_lines: 1, lines })), []);
  });
});

describe("keptRows", () => {
  // Lines a..f as objects, as the views made whole from pushed changes share them.
  const [a, b, c, d, e, f] = "abcdef".split("").map((text) => ({ cells: [cell(text)] }));
  const wrapped = { cells: [cell("w")], continues_above: true };
  const view = (lineOffset, lines, columns = 80) => ({ line_offset: lineOffset, total_lines: lineOffset + lines.length, columns, lines });
  const cases = [
    { name: "a cursor that moved alone: the rows it left and entered are drawn, the others kept",
      drawn: view(0, [a, b, c]), snapshot: view(0, [a, { cells: [cell("b", { bg: [9, 9, 9] })] }, { cells: [cell("c"), cell(" ")] }]),
      kept: [0, -1, -1] },
    { name: "a whole view kept where its lines read and look as drawn",
      drawn: view(0, [a, b, c]), snapshot: view(0, [{ cells: [cell("a")] }, { cells: [cell("b", { bold: true })] }, { cells: [cell("c")] }]),
      kept: [0, -1, 2] },
    { name: "output that scrolled the view keeps the rows still in it, where they are in the history",
      drawn: view(10, [a, b, c]), snapshot: view(12, [c, d, e]), kept: [2, -1, -1] },
    { name: "older lines above keep the rows below them",
      drawn: view(10, [c, d]), snapshot: view(8, [a, b, c, d]), kept: [-1, -1, 0, 1] },
    { name: "a line met at another place in the history is drawn anew", drawn: view(0, [a, b]), snapshot: view(1, [a, b]),
      kept: [-1, -1] },
    { name: "a line whose next line now goes on from it is filled out anew", drawn: view(0, [a, b]), snapshot: view(0, [a, wrapped]),
      kept: [-1, -1] },
    { name: "another width draws every row anew", drawn: view(0, [a, b]), snapshot: view(0, [a, b], 60), kept: [-1, -1] },
    { name: "nothing drawn before", drawn: undefined, snapshot: view(0, [a, f]), kept: [-1, -1] },
  ];
  for (const c of cases) test(c.name, () => assert.deepEqual(keptRows(c.drawn, c.snapshot), c.kept));
});
