// The control page's terminal drawn as HTML, alike cells joined into runs
// (src/pages/web/control_terminal_html.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { cellStyle, renderLineHtml, drawnLineCount, lineHtmls, renderTerminalHtml } = loadPageScripts(
  ["terminal_escape_html.js", "terminal_view.js", "control_terminal_html.js"], ["ControlTerminalHtml"]).ControlTerminalHtml;

const NBSP = "\u00a0";
const CURSOR_OUTLINE = "outline:1px solid rgba(82,192,255,.95);outline-offset:-1px";
const LOOK = { fg: [1, 2, 3], bg: [4, 5, 6] };
const cell = (text, look = {}) => ({ text, ...LOOK, ...look });
const WIDE = { wide: true };

// A line's HTML as its spans, "run:TEXT" or "cell:TEXT"; fails on anything else in the line.
function spansOf(lineHtml) {
  const line = /^<div class="line(?: continues)?">(.*)<\/div>$/s.exec(lineHtml);
  assert.ok(line, lineHtml);
  const spans = [...line[1].matchAll(/<span class="(run|cell|cell wide)" style="[^"]*">([^<]*)<\/span>/g)];
  assert.equal(spans.map((span) => span[0]).join(""), line[1], "only spans in the line");
  return spans.map(([, kind, text]) => `${kind.replace(" ", "-")}:${text}`);
}

describe("renderLineHtml", () => {
  const cases = [
    {
      name: "alike printable cells make one run, blanks as no-break spaces",
      cells: [cell("l"), cell("s"), cell(" "), cell("-")],
      spans: [`run:ls${NBSP}-`],
    },
    {
      name: "colours of the same values join, whatever arrays carry them",
      cells: [{ text: "a", fg: [1, 2, 3], bg: [4, 5, 6] }, { text: "b", fg: [1, 2, 3], bg: [4, 5, 6] }],
      spans: ["run:ab"],
    },
    {
      name: "an absent flag looks like a false one",
      cells: [cell("a"), cell("b", { bold: false, italic: 0, underlined: null })],
      spans: ["run:ab"],
    },
    {
      name: "every change of look starts a run",
      cells: [cell("a"), cell("b", { fg: [9, 9, 9] }), cell("c", { bg: [9, 9, 9] }),
        cell("d", { bold: true }), cell("e", { italic: true }), cell("f", { underlined: true }),
        cell("g", { underlined: true, strikeout: true })],
      spans: ["run:a", "run:b", "run:c", "run:d", "run:e", "run:f", "run:g"],
    },
    {
      name: "empty and missing text take a column as a no-break space",
      cells: [cell("a"), cell(""), { ...LOOK }, cell("b")],
      spans: [`run:a${NBSP}${NBSP}b`],
    },
    {
      name: "holes in the line are blank cells of the default look",
      cells: [null, undefined, cell("x")],
      spans: [`run:${NBSP}${NBSP}`, "run:x"],
    },
    {
      name: "text other than one printable ASCII character keeps a cell of its own",
      cells: [cell("a"), cell("é"), cell("b"), cell("e\u0301"), cell("\x7f"), cell("\t"), cell("c")],
      spans: ["run:a", "cell:é", "run:b", "cell:e\u0301", "cell:\x7f", "cell:\t", "run:c"],
    },
    {
      name: "a cell the server laid out over two columns is wide, whatever its character",
      cells: [cell("界", WIDE), cell(" "), cell("✅", WIDE), cell(" "), cell("🚀", WIDE), cell(" "),
        cell("𠀀", WIDE), cell(" "), cell("x")],
      spans: ["cell-wide:界", "cell-wide:✅", "cell-wide:🚀", "cell-wide:𠀀", "run:x"],
    },
    {
      name: "a cell the server laid out in one column is narrow, whatever its character",
      cells: [cell("中"), cell("😀"), cell("x")],
      spans: ["cell:中", "cell:😀", "run:x"],
    },
    {
      name: "the cell after a wide character is its right half and is not drawn, whatever it holds",
      cells: [cell("中", WIDE), cell(" "), cell("文", WIDE), cell(""), cell("│"), cell("ｘ", WIDE), cell("y"), cell("z")],
      spans: ["cell-wide:中", "cell-wide:文", "cell:│", "cell-wide:ｘ", "run:z"],
    },
    {
      name: "a wide character under the cursor still takes its right half",
      cells: [cell("a"), cell("界", WIDE), cell(" "), cell("b")],
      cursor: 1,
      spans: ["run:a", "cell-wide:界", "run:b"],
    },
    {
      name: "the cursor's cell stands alone, splitting the run",
      cells: [cell("a"), cell("b"), cell("c")],
      cursor: 1,
      spans: ["run:a", "cell:b", "run:c"],
    },
    {
      name: "the cursor on a blank shows a space",
      cells: [cell(" "), cell("a")],
      cursor: 0,
      spans: ["cell:&nbsp;", "run:a"],
    },
    {
      name: "the cursor on an empty cell shows a space",
      cells: [cell("a"), cell("")],
      cursor: 1,
      spans: ["run:a", `cell:${NBSP}`],
    },
    {
      name: "markup characters are escaped in runs and in cells",
      cells: [cell("<"), cell("&"), cell('"'), cell(">")],
      cursor: 3,
      spans: ["run:&lt;&amp;&quot;", "cell:&gt;"],
    },
    { name: "a line without cells is an empty line", cells: [], spans: [] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.deepEqual(spansOf(renderLineHtml(c.cells, c.cursor ?? -1)), c.spans);
    });
  }

  test("only the cursor's cell is outlined", () => {
    const html = renderLineHtml([cell("a"), cell("b"), cell("界", WIDE), cell(" "), cell("c")], 1);
    const styles = [...html.matchAll(/style="([^"]*)"/g)].map((match) => match[1]);
    assert.deepEqual(styles.map((style) => style.endsWith(CURSOR_OUTLINE)), [false, true, false, false]);
  });
});

describe("renderLineHtml with the font's widths of characters", () => {
  // In em, as the page measures them; 0 for a width not known.
  const WIDTHS = {
    "中": 1, "文": 1, "😀": 1.25, "🇺": 1.25, "🇸": 1.25, "👩‍💻": 1.25, "👨\u200d": 1.25, "👧": 1.25, "👍🏽": 1.25,
    "é": 0.6, "e\u0301": 0.6, "─": 0.6, "│": 0.6, "x\u0301y": 0.6, "\t": 4.8,
  };
  // The spans with the letter spacing of each spaced run; a run's <wbr>s shown as "|". ASCII's width
  // is known with `asciiEm`.
  const drawn = (cells, cursor = -1, asciiEm = 0) => {
    const html = renderLineHtml(cells, cursor, false, (text) => (text === "0" ? asciiEm : WIDTHS[text] ?? 0));
    const spacings = [...html.matchAll(/<span class="run" style="[^"]*letter-spacing:([^"]*)">/g)].map((match) => match[1]);
    return { spans: spansOf(html.replaceAll("<wbr>", "|")), spacings };
  };
  const cases = [
    {
      name: "wide characters alike in look and width make one run, each spaced out to two columns",
      cells: [cell("中", WIDE), cell(" "), cell("文", WIDE), cell(" "), cell("x")],
      spans: ["run:中文", "run:x"], spacings: ["0.240em"],
    },
    {
      name: "a change of width, of columns or of look ends the run",
      cells: [cell("中", WIDE), cell(" "), cell("😀", WIDE), cell(" "), cell("😀", { ...WIDE, fg: [9, 9, 9] }), cell(" "),
        cell("─"), cell("中")],
      spans: ["run:中", "run:😀", "run:😀", "run:─", "run:中"], spacings: ["0.240em", "-0.010em", "-0.010em", "0.020em", "-0.380em"],
    },
    {
      name: "narrow characters other than ASCII make runs of one column each: accents, marks, box drawing",
      cells: [cell("│"), cell("─"), cell("é"), cell("e\u0301"), cell("a"), cell("─"), cell("│")],
      spans: ["run:│─ée\u0301", "run:a", "run:─│"], spacings: ["0.020em", "0.020em"],
    },
    {
      name: "characters that would join their neighbours are kept apart: joined emoji, flags' halves, skin tones",
      cells: [cell("👨\u200d", WIDE), cell(" "), cell("👧", WIDE), cell(" "), cell("🇺", WIDE), cell(" "), cell("🇸", WIDE),
        cell(" "), cell("👩‍💻", WIDE), cell(" "), cell("👍🏽", WIDE), cell(" "), cell("😀", WIDE), cell(" ")],
      spans: ["run:👨\u200d|👧|🇺|🇸|👩‍💻👍🏽😀"], spacings: ["-0.010em"],
    },
    {
      name: "the cursor's, one of unknown width, of several characters or a control character stay cells",
      cells: [cell("中", WIDE), cell(" "), cell("ｘ", WIDE), cell(" "), cell("x\u0301y"), cell("\t"), cell("文", WIDE),
        cell(" "), cell("文", WIDE)],
      cursor: 0,
      spans: ["cell-wide:中", "cell-wide:ｘ", "cell:x\u0301y", "cell:\t", "run:文文"], spacings: ["0.240em"],
    },
    {
      name: "narrow characters as wide as ASCII join ASCII's runs, but for letters with marks",
      cells: [cell("│"), cell(" "), cell("c"), cell("a"), cell("f"), cell("é"), cell(" "), cell("e\u0301"), cell("t"), cell("─"),
        cell("é", { fg: [9, 9, 9] })],
      asciiEm: 0.6,
      spans: [`run:│${NBSP}café${NBSP}`, "run:e\u0301", "run:t─", "run:é"], spacings: ["0.020em"],
    },
    {
      name: "but not characters that would join their neighbours, nor ones of another width",
      cells: [cell("a"), cell("🇺"), cell("🇸"), cell("b"), cell("\u0600"), cell("1"), cell("中"), cell("c")],
      asciiEm: 0.6,
      spans: ["run:a", "run:🇺|🇸", "run:b", "cell:\u0600", "run:1", "run:中", "run:c"], spacings: ["-0.630em", "-0.380em"],
    },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.deepEqual(drawn(c.cells, c.cursor ?? -1, c.asciiEm), { spans: c.spans, spacings: c.spacings });
    });
  }
});

describe("cellStyle", () => {
  const cases = [
    {
      name: "colours are clamped to bytes and cut to whole numbers",
      cell: { fg: [300, -4, 12.9], bg: ["7", null, Number.NaN] },
      style: "color:rgb(255,0,12);background:rgb(7,0,0)",
    },
    {
      name: "missing or malformed colours fall back to the page's",
      cell: { fg: [1, 2], bg: "red" },
      style: "color:rgb(230,238,247);background:rgb(12,18,24)",
    },
    {
      name: "attributes and the cursor add to the colours in a fixed order",
      cell: { ...LOOK, underlined: true, italic: true, bold: true },
      cursor: true,
      style: "color:rgb(1,2,3);background:rgb(4,5,6);font-weight:700;font-style:italic;" +
        "text-decoration:underline;" + CURSOR_OUTLINE,
    },
    {
      name: "a struck cell has a line through it",
      cell: { ...LOOK, strikeout: true },
      style: "color:rgb(1,2,3);background:rgb(4,5,6);text-decoration:line-through",
    },
    {
      name: "an underlined struck cell has both lines",
      cell: { ...LOOK, underlined: true, strikeout: true },
      style: "color:rgb(1,2,3);background:rgb(4,5,6);text-decoration:underline line-through",
    },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.equal(cellStyle(c.cell, c.cursor ?? false), c.style);
    });
  }
});

describe("renderTerminalHtml", () => {
  const lines = [{ cells: [cell("a"), cell("b")] }, { cells: [cell("c"), cell("d")] }];
  const spansOfTerminal = (snapshot) =>
    renderTerminalHtml(snapshot).split(/(?<=<\/div>)/).map((line) => spansOf(line).join(" "));

  test("a snapshot without lines says there is no output", () => {
    for (const snapshot of [undefined, null, {}, { lines: [] }, { lines: "ab" }]) {
      assert.equal(renderTerminalHtml(snapshot), "暂无输出", JSON.stringify(snapshot));
    }
  });

  const cases = [
    {
      name: "the cursor is drawn on its row only",
      cursor: { row: 1, column: 0 },
      lines: ["run:ab", "cell:c run:d"],
    },
    {
      name: "a hidden cursor is not drawn",
      cursor: { row: 1, column: 0, hidden: true },
      lines: ["run:ab", "run:cd"],
    },
    { name: "without a cursor no cell is singled out", cursor: undefined, lines: ["run:ab", "run:cd"] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.deepEqual(spansOfTerminal({ lines, cursor: c.cursor }), c.lines);
    });
  }

  test("a line without a cell list is drawn empty", () => {
    assert.deepEqual(spansOfTerminal({ lines: [null, { cells: "ab" }, lines[0]] }), ["", "", "run:ab"]);
  });

  test("a row the screen wrapped is marked, and the row it goes on from is filled to the width", () => {
    const wrapped = [{ cells: [cell("a")] }, { cells: [cell("b")], continues_above: true }];
    const html = renderTerminalHtml({ columns: 3, lines: wrapped });
    assert.deepEqual([...html.matchAll(/<div class="([^"]*)">/g)].map((match) => match[1]), ["line", "line continues"]);
    assert.deepEqual(spansOfTerminal({ columns: 3, lines: wrapped }), ["run:a run:" + NBSP + NBSP, "run:b"]);
  });
});

describe("lineHtmls", () => {
  // Lines of a wide character each, whose width the drawing asks of the font.
  const wideLine = (text) => ({ cells: [cell(text, WIDE), cell(" "), cell("x")] });
  const first = ["一", "二", "三", "四"].map(wideLine);
  // The font's widths, as the page asks for them: one function throughout.
  let asked = [];
  const advance = (text) => {
    asked.push(text);
    return 1;
  };
  // The characters whose widths a drawing of `view` asked for, and its lines' markup.
  function drawn(view) {
    asked = [];
    return { asked, htmls: lineHtmls(view, advance) };
  }
  const fresh = (view) => lineHtmls(JSON.parse(JSON.stringify(view)), advance);
  const cases = [
    { name: "a view that kept three lines and added one draws only the new line",
      view: { lines: [...first.slice(1), wideLine("五")] }, asked: ["五"] },
    { name: "a line the cursor came to is drawn again", view: { lines: first, cursor: { row: 2, column: 2 } }, asked: ["三"] },
    { name: "a line a wrap now goes on from is drawn again, filled to the width",
      view: { columns: 5, lines: [first[0], { ...first[1], continues_above: true }, first[2], first[3]] }, asked: ["一", "二"] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      drawn({ lines: first });
      const { asked: widths, htmls } = drawn(c.view);
      assert.deepEqual(widths, c.asked);
      assert.deepEqual(htmls, fresh(c.view), "as a drawing of lines never drawn");
    });
  }
});

describe("drawnLineCount", () => {
  const text = { cells: [cell("x")] };
  const blank = { cells: [] };
  const at = (row, hidden = false) => ({ row, column: 0, hidden });
  // The session's screen after `clear`: a prompt on its first row, the rows below it blank.
  const cleared = [{ cells: [cell("$"), cell(" ")] }, ...Array.from({ length: 40 }, () => blank)];
  const cases = [
    { name: "a cleared screen ends at its prompt", lines: cleared, cursor: at(0), count: 1 },
    { name: "output below the cursor is drawn", lines: [text, blank, text, blank, blank], cursor: at(0), count: 3 },
    { name: "the cursor on a blank row below the output is drawn", lines: [text, blank, blank, blank], cursor: at(2), count: 3 },
    { name: "a hidden cursor is not", lines: [text, blank, blank, blank], cursor: at(2, true), count: 1 },
    { name: "a cursor below the lines counts them all", lines: [text, blank], cursor: at(9), count: 2 },
    { name: "no output and no cursor draw nothing", lines: [blank, blank], cursor: undefined, count: 0 },
    { name: "no lines draw nothing", lines: [], cursor: at(0), count: 0 },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const snapshot = { lines: c.lines, cursor: c.cursor };
      assert.equal(drawnLineCount(snapshot), c.count);
      const drawn = renderTerminalHtml(snapshot);
      assert.equal(drawn === "暂无输出" ? 0 : drawn.split(/(?<=<\/div>)/).length, c.count);
    });
  }
});
