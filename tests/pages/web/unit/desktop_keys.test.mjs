// The desktop terminals' key map (src/pages/web/desktop_keys.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { terminalControlInput, terminalControlCharacter } = loadPageScripts(["terminal_key_map.js", "desktop_keys.js"],
  ["DesktopKeys"]).DesktopKeys;

const cases = [
  { key: "Enter", bytes: "\r" },
  { key: "x", code: "NumpadEnter", bytes: "\r" },
  { key: "Tab", bytes: "\t" },
  { key: "Backspace", bytes: "\b" },
  { key: "Delete", bytes: "\x1b[3~" },
  { key: "Escape", bytes: "\x1b" },
  { key: "ArrowUp", bytes: "\x1b[A" },
  { key: "ArrowDown", bytes: "\x1b[B" },
  { key: "ArrowRight", bytes: "\x1b[C" },
  { key: "ArrowLeft", bytes: "\x1b[D" },
  { key: "PageUp", bytes: "\x1b[5~" },
  { key: "PageDown", bytes: "\x1b[6~" },
  { key: "Home", bytes: "\x1b[H" },
  { key: "End", bytes: "\x1b[F" },
  { key: "a", bytes: undefined },
  { key: "F1", bytes: undefined },
  { key: "toString", bytes: undefined },
];
for (const { bytes, ...event } of cases) {
  test(`${JSON.stringify(event)} sends ${JSON.stringify(bytes)}`, () => {
    assert.equal(terminalControlInput({ code: "", ...event }), bytes);
  });
}

const controls = [
  { key: "a", ctrlKey: true, bytes: "\x01" },
  { key: "C", ctrlKey: true, bytes: "\x03" },
  { key: "z", ctrlKey: true, bytes: "\x1a" },
  { key: "c", bytes: undefined },
  { key: "1", ctrlKey: true, bytes: undefined },
  { key: "ß", ctrlKey: true, bytes: undefined },
  { key: "\ufb00", ctrlKey: true, bytes: undefined },
  { key: "ı", ctrlKey: true, bytes: undefined },
  { key: "c", ctrlKey: true, altKey: true, bytes: undefined },
  { key: "c", ctrlKey: true, metaKey: true, bytes: undefined },
];
for (const { bytes, ...event } of controls) {
  test(`control character of ${JSON.stringify(event)} is ${JSON.stringify(bytes)}`, () => {
    assert.equal(terminalControlCharacter({ ctrlKey: false, altKey: false, metaKey: false, ...event }), bytes);
  });
}
