// The pushed views both pages make whole (src/pages/web/terminal_view_updates.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const load = () => loadPageScripts(["terminal_view.js", "terminal_line_runs.js", "terminal_view_updates.js"], ["TerminalViewUpdates"]).TerminalViewUpdates;

const line = (text) => ({ cells: [...text].map((character) => ({ text: character })) });
function view(offset, texts, extra = {}) {
  return { id: "s1", line_offset: offset, total_lines: offset + texts.length, lines: texts.map(line), plain_text: texts.join("\n"), ...extra };
}

describe("pushed views", () => {
  test("changes are made whole against the view before, whatever window they move to", () => {
    const cases = [
      { name: "a line typed into", base: view(0, ["$ ls", "$ "]),
        message: { changed: [[1, 2]], line_count: 2, view: { ...view(0, ["$ l"]), lines: [line("$ l")] } },
        expected: ["$ ls", "$ l"] },
      { name: "output scrolled the window", base: view(10, ["a", "b", "c"]),
        message: { changed: [[2, 3]], line_count: 3, view: { ...view(11, ["d"]), line_offset: 11 } },
        expected: ["b", "c", "d"] },
      { name: "no line changed: the history grew below the window", base: view(0, ["a", "b"]),
        message: { changed: [], line_count: 2, view: { ...view(0, []), total_lines: 5 } }, expected: ["a", "b"] },
      { name: "every line new: the text comes whole", base: view(0, ["a"]),
        message: { changed: [[0, 2]], line_count: 2, view: view(5, ["x", "y"]) }, expected: ["x", "y"] },
      { name: "a full history dropped two lines: the followed window keeps its numbers", base: view(7, ["a", "b", "c"]),
        message: { changed: [[1, 3]], line_count: 3, lines_dropped: 2, view: view(7, ["d", "e"]) },
        expected: ["c", "d", "e"] },
      { name: "a reader's window moved up the history as lines were dropped", base: view(4, ["a", "b", "c"]),
        message: { changed: [[0, 1]], line_count: 3, lines_dropped: 3, view: view(0, ["z"]) },
        expected: ["z", "a", "b"] },
    ];
    for (const c of cases) {
      const updates = load();
      assert.equal(updates.take({ type: "view", view: c.base }).plain_text, c.base.plain_text);
      const made = updates.take({ type: "view_changes", ...c.message });
      assert.deepEqual([...made.plain_text.split("\n")], c.expected, c.name);
      assert.deepEqual([...made.lines.map((entry) => entry.cells.map((cell) => cell.text).join(""))], c.expected, c.name);
      assert.equal(made.line_offset, c.message.view.line_offset, c.name);
    }
  });

  test("each view made is the base of the next changes", () => {
    const updates = load();
    updates.take({ type: "view", view: view(0, ["a", "b"]) });
    updates.take({ type: "view_changes", changed: [[1, 2]], line_count: 2, view: view(0, ["c"]) });
    const made = updates.take({ type: "view_changes", changed: [[0, 1]], line_count: 2, view: view(0, ["d"]) });
    assert.equal(made.plain_text, "d\nc");
  });

  test("changes that the kept view cannot make are refused, and so are the next until a whole view", () => {
    const updates = load();
    assert.equal(updates.take({ type: "view_changes", changed: [], line_count: 1, view: view(0, []) }), null, "no base");
    assert.equal(updates.take({ type: "view_changes", changed: [[0, 1]], line_count: 2, view: view(0, ["x", "y"]) }), null,
      "every line sent, one place left to a base there is not");
    updates.take({ type: "view", view: view(0, ["a"]) });
    assert.equal(updates.take({ type: "view_changes", changed: [], line_count: 1, view: view(7, []) }), null,
      "a line the base does not hold");
    assert.equal(updates.take({ type: "view_changes", changed: [], line_count: 1, view: view(0, []) }), null,
      "the base was let go");
    updates.take({ type: "view", view: view(0, ["a"]) });
    updates.forgetAll();
    assert.equal(updates.take({ type: "view_changes", changed: [], line_count: 1, view: view(0, []) }), null,
      "a new connection keeps nothing");
  });
});
