// The desktop terminals' keys, by the modes of a session's last snapshot (src/pages/web/desktop_keys.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { terminalKeyBytes, viewportKeyBytes } = loadPageScripts(["terminal_key_map.js", "desktop_keys.js"],
  ["DesktopKeys"]).DesktopKeys;

const less = { alternate_screen: true, application_cursor_keys: true, application_keypad: true };

const presses = [
  { event: { key: "ArrowDown" }, snapshot: null, bytes: "\x1b[B" },
  { event: { key: "ArrowDown" }, snapshot: less, bytes: "\x1bOB" },
  { event: { key: "ArrowDown", ctrlKey: true }, snapshot: less, bytes: "\x1b[1;5B" },
  { event: { key: "Backspace" }, snapshot: null, bytes: "\x7f" },
  { event: { key: "b", altKey: true }, snapshot: null, bytes: "\x1bb" },
  // Enter known by its code, whatever an input method named the key.
  { event: { key: "x", code: "NumpadEnter" }, snapshot: null, bytes: "\r" },
  { event: { key: "Process", code: "Enter" }, snapshot: null, bytes: "\r" },
  { event: { key: "Process", code: "Enter", isComposing: true }, snapshot: null, bytes: undefined },
  { event: { key: "a" }, snapshot: null, bytes: undefined },
];
for (const { event, snapshot, bytes } of presses) {
  test(`${JSON.stringify(event)} for ${JSON.stringify(snapshot)} sends ${JSON.stringify(bytes)}`, () => {
    assert.equal(terminalKeyBytes({ code: "", ...event }, snapshot), bytes);
  });
}

// The paging keys the view leaves to a program that pages itself.
const paging = [
  { key: "PageUp", snapshot: less, bytes: "\x1b[5~" },
  { key: "PageDown", snapshot: less, bytes: "\x1b[6~" },
  { key: "Home", snapshot: less, bytes: "\x1bOH" },
  { key: "End", snapshot: less, bytes: "\x1bOF" },
  { key: "Home", snapshot: { alternate_screen: true }, bytes: "\x1b[H" },
  { key: "End", snapshot: { alternate_screen: true }, bytes: "\x1b[F" },
];
for (const { key, snapshot, bytes } of paging) {
  test(`the view's ${key} for ${JSON.stringify(snapshot)} sends ${JSON.stringify(bytes)}`, () => {
    assert.equal(viewportKeyBytes(key, snapshot), bytes);
  });
}
