// How long both pages wait for older lines (src/pages/web/terminal_older_lines.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { PATIENCE_MS, awaited } = loadPageScripts(["terminal_older_lines.js"], ["TerminalOlderLines"]).TerminalOlderLines;

const now = 1_000_000;
// Each row: when the request went out, and whether its answer is still awaited now.
const requests = [
  [now, true],
  [now - 1, true],
  [now - PATIENCE_MS + 1, true],
  [now - PATIENCE_MS, false],
  [now - 60_000, false],
  // A clock set back since the request: still awaited, never negative patience.
  [now + 500, true],
  // No request, or none recorded as a time.
  [undefined, false],
  [null, false],
  [Number.NaN, false],
  ["1000000", false],
];
for (const [requestedAt, still] of requests) {
  test(`a request made at ${String(requestedAt)} is ${still ? "" : "no longer "}awaited at ${now}`, () => {
    assert.equal(awaited(requestedAt, now), still);
  });
}
