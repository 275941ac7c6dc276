// Key presses turned into the bytes a terminal expects (src/pages/web/terminal_key_map.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { keyBytes } = loadPageScripts(["terminal_key_map.js"], ["TerminalKeyMap"]).TerminalKeyMap;

const cases = [
  // Keys the text area does not type.
  { key: "Enter", bytes: "\r" },
  { key: "Tab", bytes: "\t" },
  { key: "Backspace", bytes: "\b" },
  { key: "Escape", bytes: "\x1b" },
  { key: "ArrowUp", bytes: "\x1b[A" },
  { key: "ArrowDown", bytes: "\x1b[B" },
  { key: "ArrowRight", bytes: "\x1b[C" },
  { key: "ArrowLeft", bytes: "\x1b[D" },
  { key: "Enter", ctrlKey: true, bytes: "\r" },
  // Control and a letter, of either case, is that letter's control character.
  { key: "a", ctrlKey: true, bytes: "\x01" },
  { key: "c", ctrlKey: true, bytes: "\x03" },
  { key: "C", ctrlKey: true, bytes: "\x03" },
  { key: "z", ctrlKey: true, bytes: "\x1a" },
  // Control and anything else of one character is left to the browser.
  { key: "1", ctrlKey: true, bytes: undefined },
  { key: "é", ctrlKey: true, bytes: undefined },
  // Letters whose upper case is, or begins with, A to Z are not in the table.
  { key: "ß", ctrlKey: true, bytes: undefined },
  { key: "\ufb00", ctrlKey: true, bytes: undefined },
  { key: "ı", ctrlKey: true, bytes: undefined },
  { key: "ſ", ctrlKey: true, bytes: undefined },
  // Text arrives through the text area's input events, not as key presses.
  { key: "a", bytes: undefined },
  { key: "界", bytes: undefined },
  // Keys a terminal gets nothing for.
  { key: "F1", bytes: undefined },
  { key: "Shift", bytes: undefined },
  // An input method's composition keeps the keys that confirm it.
  { key: "Enter", isComposing: true, bytes: undefined },
  { key: "c", ctrlKey: true, isComposing: true, bytes: undefined },
];

for (const { bytes, ...event } of cases) {
  test(`${JSON.stringify(event)} sends ${JSON.stringify(bytes)}`, () => {
    assert.equal(keyBytes({ ctrlKey: false, isComposing: false, ...event }), bytes);
  });
}
