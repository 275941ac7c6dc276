// The transcript view's lines and the copied selection
// (src/pages/web/desktop_session_transcript.js, terminal_selection_text.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { DesktopSessionTranscript, TerminalSelectionText } = loadPageScripts(
  ["terminal_escape_html.js", "desktop_session_transcript.js", "terminal_selection_text.js"], ["DesktopSessionTranscript", "TerminalSelectionText"]);
const { sessionHistoryLineClass, splitTranscriptLines, transcriptHtml, transcriptLineClasses, transcriptPageLines } = DesktopSessionTranscript;
const { normalizeSelectionText, joinRows } = TerminalSelectionText;

describe("sessionHistoryLineClass", () => {
  const cases = [
    ["", "dim"], ["   ", "dim"], ["> fix the build", "user"], ["  > indented", "user"], ["< reply", "agent"],
    ["› fix the build", "user"], ["  › indented", "user"], ["• Fixed it.", "agent"], ["•", "agent"],
    ["$ make", "command"], ["PS C:\\src> ls", "command"], ["PS >", ""], ["cmd> dir", "command"],
    ["CMD.EXE> dir", "command"], ["```js", "code"], ["| a | b |", "code"], ["---", "code"], ["+~-+", "code"],
    ["--", ""], ["Error: missing file", "error"], ["FAILED tests", "error"], ["errors found", ""],
    ["失败了", "error"], ["错误", "error"], ["ok", "ok"], ["Done.", "ok"], ["passed 3", "ok"], ["完成", "ok"],
    ["okay then", ""], ["plain words", ""],
  ];
  for (const [line, expected] of cases) {
    test(`${JSON.stringify(line)} is ${JSON.stringify(expected)}`, () => assert.equal(sessionHistoryLineClass(line), expected));
  }
});

describe("transcript pages", () => {
  test("lines split at CRLF, CR and LF", () => {
    assert.deepEqual([...splitTranscriptLines("a\r\nb\rc\nd")], ["a", "b", "c", "d"]);
  });

  test("a page is at least 28 lines, else the terminal's page and 4", () => {
    assert.equal(transcriptPageLines(10), 28);
    assert.equal(transcriptPageLines(30), 34);
  });

  test("a line of no class of its own takes the class of the message it continues", () => {
    const lines = ["plain before any label", "› run the tests", "and report", "", "• They pass.", "All 12 of them:",
      "```", "ok 12", "", "› thanks", "• You are welcome."];
    assert.deepEqual(transcriptLineClasses(lines, 0, lines.length), ["", "user", "user", "dim", "agent", "agent",
      "code", "ok", "dim", "user", "agent"]);
    // A slice starting inside a message looks back for its label.
    assert.deepEqual(transcriptLineClasses(lines, 5, 7), ["agent", "code"]);
    assert.deepEqual(transcriptLineClasses(lines, 0, 1), [""]);
  });

  test("the notice sits above the rows, escaped", () => {
    const html = transcriptHtml({ lines: ["› hi"], fromLine: 0, toLine: 1 }, "Saved <transcript>");
    assert.equal(html, '<div class="terminal-text terminal-history-text">' +
      '<div class="transcript-notice">Saved &lt;transcript&gt;</div>' +
      '<div class="terminal-row terminal-history-row user"><span class="terminal-history-line">› hi</span></div>' +
      "</div>");
  });

  test("the shown slice is drawn as escaped rows with their classes", () => {
    const html = transcriptHtml({ lines: ["skip", "$ ls", "", "<b>"], fromLine: 1, toLine: 4 });
    assert.equal(html, '<div class="terminal-text terminal-history-text">' +
      '<div class="terminal-row terminal-history-row command"><span class="terminal-history-line">$ ls</span></div>' +
      '<div class="terminal-row terminal-history-row dim"><span class="terminal-history-line">\u00a0</span></div>' +
      '<div class="terminal-row terminal-history-row agent"><span class="terminal-history-line">&lt;b&gt;</span></div>' +
      "</div>");
  });
});

describe("normalizeSelectionText", () => {
  const cases = [
    { name: "line ends become LF", text: "a\r\nb\rc", copied: "a\nb\nc" },
    { name: "a column of four single characters is one word", text: "w\r\no\n r \n\nd", copied: "word" },
    { name: "three single characters stay lines", text: "a\nb\nc", copied: "a\nb\nc" },
    { name: "a longer line keeps the lines", text: "a\nb\nc\nde", copied: "a\nb\nc\nde" },
  ];
  for (const c of cases) test(c.name, () => assert.equal(normalizeSelectionText(c.text), c.copied));
});

describe("joinRows", () => {
  const row = (text, continuesAbove = false) => ({ text, continuesAbove });
  const cases = [
    { name: "rows are lines", rows: [row("a"), row("b")], copied: "a\nb" },
    { name: "a wrapped row goes on without a break", rows: [row("ab "), row("cd", true), row("e")], copied: "ab cd\ne" },
    { name: "a line wrapped over three rows is one", rows: [row("ab"), row("cd", true), row("ef", true)], copied: "abcdef" },
    { name: "a first row that goes on from one not selected starts the text", rows: [row("cd", true), row("e")],
      copied: "cd\ne" },
    { name: "empty rows are empty lines", rows: [row("a"), row(""), row("b")], copied: "a\n\nb" },
    { name: "no rows are no text", rows: [], copied: "" },
  ];
  for (const c of cases) test(c.name, () => assert.equal(joinRows(c.rows), c.copied));
});
