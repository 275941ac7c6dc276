// The watches a page keeps on its connection (src/pages/web/terminal_watches.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const LINES = { start_line: null, line_count: 40 };
const line = (text) => ({ cells: [...text].map((character) => ({ text: character })) });
const view = (texts) => ({ id: "s1", line_offset: 0, total_lines: texts.length, lines: texts.map(line), plain_text: texts.join("\n") });

// Watches over a connection that is `open()` or not, with a record of what was sent and of the sessions
// watched again.
function watchesOn() {
  const sent = [];
  const again = [];
  let open = true;
  const { TerminalWatches } = loadPageScripts(["terminal_view.js", "terminal_line_runs.js", "terminal_view_updates.js",
    "terminal_watches.js"], ["TerminalWatches"]);
  const watches = TerminalWatches.create({
    send: (message) => open && sent.push(JSON.parse(JSON.stringify(message))) > 0,
    watchAgain: (id) => again.push(id),
  });
  return { watches, sent, again, close: () => { open = false; }, reopen: () => { open = true; } };
}

test("a watch goes unless its lines are watched already; an unwatch only for a session watched", () => {
  const { watches, sent, close, reopen } = watchesOn();
  assert.equal(watches.watch("s1", LINES), true);
  assert.equal(watches.watch("s1", LINES, { unlessWatched: true }), false, "the same lines");
  assert.equal(watches.watch("s1", { start_line: 10, line_count: 40 }, { unlessWatched: true }), true, "other lines");
  watches.unwatch("s2");
  close();
  assert.equal(watches.watch("s2", LINES), false, "not sent");
  watches.unwatch("s1");
  assert.equal(watches.watching("s1"), true, "an unwatch not sent leaves the watch");
  reopen();
  watches.unwatchAllBut(new Set(["s3"]));
  assert.equal(watches.watching("s1"), false);
  assert.deepEqual(sent, [
    { type: "watch", session_id: "s1", start_line: null, line_count: 40 },
    { type: "watch", session_id: "s1", start_line: 10, line_count: 40 },
    { type: "unwatch", session_id: "s1" },
  ]);
});

test("changes that fit make the view whole; changes that do not watch the session afresh; a new connection forgets all", () => {
  const { watches, sent, again } = watchesOn();
  watches.watch("s1", LINES);
  assert.equal(watches.take({ type: "view", view: view(["ab", "cd"]) }).plain_text, "ab\ncd");
  const changed = { type: "view_changes", changed: [[1, 2]], line_count: 2, view: { ...view(["xy"]), total_lines: 2 } };
  assert.equal(watches.take(changed).plain_text, "ab\nxy");
  watches.forgetAll();
  assert.equal(watches.watching("s1"), false);
  assert.equal(watches.take(changed), null, "no view to change after a reconnect");
  assert.deepEqual(again, ["s1"]);
  assert.deepEqual(sent.map((message) => message.type), ["watch"], "nothing to unwatch on the new connection");
});
