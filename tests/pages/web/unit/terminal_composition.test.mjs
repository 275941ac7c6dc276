// Where an input method's text goes (src/pages/web/terminal_composition.js): the session the
// composition began in, however it ends.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { composition } = loadPageScripts(["terminal_composition.js"], ["TerminalComposition"]).TerminalComposition;

// Each row: steps [what, the session with the keys then], and where each insertion or end sends its text.
const cases = [
  { name: "typed with no composition", steps: [["insert", "a"], ["insert", "b"]], sent: ["a", "b"] },
  { name: "a composition's end after the keys moved", steps: [["begin", "a"], ["end", "b"]], sent: ["a"] },
  { name: "an end with no beginning (a page that missed it)", steps: [["end", "b"]], sent: ["b"] },
  { name: "committed by an insertion after the keys moved, then ended", steps: [["begin", "a"], ["insert", "b"], ["end", "b"]],
    sent: ["a", null] },
  { name: "committed without an end: what is typed next goes where the keys are",
    steps: [["begin", "a"], ["insert", "b"], ["insert", "b"]], sent: ["a", "b"] },
  { name: "a new composition after one committed without an end", steps: [["begin", "a"], ["insert", "b"], ["begin", "b"], ["end", "a"]],
    sent: ["a", "b"] },
];
for (const c of cases) {
  test(c.name, () => {
    const composing = composition();
    const sent = [];
    for (const [what, active] of c.steps) {
      if (what === "begin") composing.begin(active);
      else if (what === "insert") sent.push(composing.insertionTarget(active));
      else sent.push(composing.end(active));
    }
    assert.deepEqual(sent, c.sent);
  });
}
