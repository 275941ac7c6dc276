// Key presses turned into the bytes xterm sends for them (src/pages/web/terminal_key_map.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { keyBytes, viewModes } = loadPageScripts(["terminal_key_map.js"], ["TerminalKeyMap"]).TerminalKeyMap;

const NORMAL = { applicationCursorKeys: false, applicationKeypad: false };
const APPLICATION = { applicationCursorKeys: true, applicationKeypad: true };
const SHIFT = { shiftKey: true };
const ALT = { altKey: true };
const CTRL = { ctrlKey: true };
const CTRL_SHIFT = { ctrlKey: true, shiftKey: true };
const CTRL_ALT = { ctrlKey: true, altKey: true };

// Each row: a key press, then its bytes in normal mode and in application cursor and keypad mode
// (one value when both are the same).
const cases = [
  // Keys of one byte; Alt puts Escape before them. Backspace is DEL, as a Linux pty erases.
  [{ key: "Enter" }, "\r"],
  [{ key: "Enter", ...ALT }, "\x1b\r"],
  [{ key: "Tab" }, "\t"],
  [{ key: "Tab", ...SHIFT }, "\x1b[Z"],
  [{ key: "Tab", shiftKey: true, altKey: true }, "\x1b\x1b[Z"],
  [{ key: "Backspace" }, "\x7f"],
  [{ key: "Backspace", ...CTRL }, "\b"],
  [{ key: "Backspace", ...ALT }, "\x1b\x7f"],
  [{ key: "Escape" }, "\x1b"],
  [{ key: "Escape", ...ALT }, "\x1b\x1b"],
  // The cursor keys, Home and End: SS3 in application cursor mode, CSI 1;m with a modifier in both.
  [{ key: "ArrowUp" }, "\x1b[A", "\x1bOA"],
  [{ key: "ArrowDown" }, "\x1b[B", "\x1bOB"],
  [{ key: "ArrowRight" }, "\x1b[C", "\x1bOC"],
  [{ key: "ArrowLeft" }, "\x1b[D", "\x1bOD"],
  [{ key: "Home" }, "\x1b[H", "\x1bOH"],
  [{ key: "End" }, "\x1b[F", "\x1bOF"],
  [{ key: "ArrowUp", ...SHIFT }, "\x1b[1;2A"],
  [{ key: "ArrowDown", ...ALT }, "\x1b[1;3B"],
  [{ key: "ArrowRight", ...CTRL }, "\x1b[1;5C"],
  [{ key: "ArrowLeft", ...CTRL }, "\x1b[1;5D"],
  [{ key: "ArrowLeft", ...CTRL_SHIFT }, "\x1b[1;6D"],
  [{ key: "ArrowUp", ...CTRL_ALT }, "\x1b[1;7A"],
  [{ key: "ArrowUp", shiftKey: true, altKey: true, ctrlKey: true }, "\x1b[1;8A"],
  [{ key: "Home", ...SHIFT }, "\x1b[1;2H"],
  [{ key: "End", ...CTRL }, "\x1b[1;5F"],
  // The editing keys and F5 to F12: CSI n ~, and CSI n;m ~ with a modifier, in either mode.
  [{ key: "Insert" }, "\x1b[2~"],
  [{ key: "Delete" }, "\x1b[3~"],
  [{ key: "PageUp" }, "\x1b[5~"],
  [{ key: "PageDown" }, "\x1b[6~"],
  [{ key: "Delete", ...CTRL }, "\x1b[3;5~"],
  [{ key: "PageUp", ...SHIFT }, "\x1b[5;2~"],
  [{ key: "PageDown", ...ALT }, "\x1b[6;3~"],
  [{ key: "Insert", ...ALT }, "\x1b[2;3~"],
  [{ key: "F5" }, "\x1b[15~"],
  [{ key: "F6" }, "\x1b[17~"],
  [{ key: "F7" }, "\x1b[18~"],
  [{ key: "F8" }, "\x1b[19~"],
  [{ key: "F9" }, "\x1b[20~"],
  [{ key: "F10" }, "\x1b[21~"],
  [{ key: "F11" }, "\x1b[23~"],
  [{ key: "F12" }, "\x1b[24~"],
  [{ key: "F5", ...CTRL }, "\x1b[15;5~"],
  [{ key: "F12", ...SHIFT }, "\x1b[24;2~"],
  // F1 to F4: SS3 alone, CSI 1;m with a modifier.
  [{ key: "F1" }, "\x1bOP"],
  [{ key: "F2" }, "\x1bOQ"],
  [{ key: "F3" }, "\x1bOR"],
  [{ key: "F4" }, "\x1bOS"],
  [{ key: "F1", ...SHIFT }, "\x1b[1;2P"],
  [{ key: "F4", ...CTRL }, "\x1b[1;5S"],
  // Ctrl with a letter, of either case, is its control character; with Alt, after Escape.
  [{ key: "a", ...CTRL }, "\x01"],
  [{ key: "c", ...CTRL }, "\x03"],
  [{ key: "C", ...CTRL_SHIFT }, "\x03"],
  [{ key: "z", ...CTRL }, "\x1a"],
  [{ key: "x", ...CTRL_ALT }, "\x1b\x18"],
  // Ctrl with the symbols and digits xterm maps.
  [{ key: " ", ...CTRL }, "\x00"],
  [{ key: "@", ...CTRL_SHIFT }, "\x00"],
  [{ key: "2", ...CTRL }, "\x00"],
  [{ key: "[", ...CTRL }, "\x1b"],
  [{ key: "3", ...CTRL }, "\x1b"],
  [{ key: "\\", ...CTRL }, "\x1c"],
  [{ key: "4", ...CTRL }, "\x1c"],
  [{ key: "]", ...CTRL }, "\x1d"],
  [{ key: "5", ...CTRL }, "\x1d"],
  [{ key: "^", ...CTRL_SHIFT }, "\x1e"],
  [{ key: "6", ...CTRL }, "\x1e"],
  [{ key: "_", ...CTRL_SHIFT }, "\x1f"],
  [{ key: "7", ...CTRL }, "\x1f"],
  [{ key: "/", ...CTRL }, "\x1f"],
  [{ key: "8", ...CTRL }, "\x7f"],
  [{ key: "?", ...CTRL_SHIFT }, "\x7f"],
  [{ key: "1", ...CTRL }, "1"],
  [{ key: "9", ...CTRL }, "9"],
  [{ key: "0", ...CTRL }, "0"],
  [{ key: "`", ...CTRL }, "\x00"],
  // Ctrl with the other symbols sends the symbol (xterm without modifyOtherKeys); Ctrl+Shift with
  // { } | ~ their control characters; Alt puts Escape before either.
  [{ key: "-", ...CTRL }, "-"],
  [{ key: "=", ...CTRL }, "="],
  [{ key: ";", ...CTRL }, ";"],
  [{ key: "'", ...CTRL }, "'"],
  [{ key: ",", ...CTRL }, ","],
  [{ key: ".", ...CTRL }, "."],
  [{ key: "-", ...CTRL_ALT }, "\x1b-"],
  [{ key: "`", ...CTRL_ALT }, "\x1b\x00"],
  [{ key: ";", ...CTRL_ALT }, "\x1b;"],
  [{ key: "!", ...CTRL_SHIFT }, "!"],
  [{ key: ")", ...CTRL_SHIFT }, ")"],
  [{ key: "#", ...CTRL_SHIFT }, "#"],
  [{ key: "$", ...CTRL_SHIFT }, "$"],
  [{ key: "%", ...CTRL_SHIFT }, "%"],
  [{ key: "&", ...CTRL_SHIFT }, "&"],
  [{ key: "*", ...CTRL_SHIFT }, "*"],
  [{ key: "(", ...CTRL_SHIFT }, "("],
  [{ key: "+", ...CTRL_SHIFT }, "+"],
  [{ key: ":", ...CTRL_SHIFT }, ":"],
  [{ key: "\"", ...CTRL_SHIFT }, "\""],
  [{ key: "<", ...CTRL_SHIFT }, "<"],
  [{ key: ">", ...CTRL_SHIFT }, ">"],
  [{ key: "{", ...CTRL_SHIFT }, "\x1b"],
  [{ key: "}", ...CTRL_SHIFT }, "\x1d"],
  [{ key: "|", ...CTRL_SHIFT }, "\x1c"],
  [{ key: "~", ...CTRL_SHIFT }, "\x1e"],
  [{ key: "{", ctrlKey: true, shiftKey: true, altKey: true }, "\x1b\x1b"],
  [{ key: "é", ...CTRL }, undefined],
  // Letters whose upper case is, or begins with, A to Z are no control characters.
  [{ key: "ß", ...CTRL }, undefined],
  [{ key: "\ufb00", ...CTRL }, undefined],
  [{ key: "ı", ...CTRL }, undefined],
  [{ key: "ſ", ...CTRL }, undefined],
  // Alt with a character sends Escape and the character.
  [{ key: "b", ...ALT }, "\x1bb"],
  [{ key: "f", ...ALT }, "\x1bf"],
  [{ key: ".", ...ALT }, "\x1b."],
  [{ key: "B", altKey: true, shiftKey: true }, "\x1bB"],
  [{ key: "界", ...ALT }, "\x1b界"],
  // The keypad's own sequences in application keypad mode with NumLock off; with NumLock on it types.
  [{ key: "Enter", code: "NumpadEnter" }, "\r", "\x1bOM"],
  [{ key: "+", code: "NumpadAdd" }, undefined, "\x1bOk"],
  [{ key: "-", code: "NumpadSubtract" }, undefined, "\x1bOm"],
  [{ key: "*", code: "NumpadMultiply" }, undefined, "\x1bOj"],
  [{ key: "/", code: "NumpadDivide" }, undefined, "\x1bOo"],
  [{ key: "Enter", code: "NumpadEnter", ...SHIFT }, "\r", "\x1bO2M"],
  [{ key: "Enter", code: "NumpadEnter", ...CTRL }, "\r", "\x1bO5M"],
  [{ key: "+", code: "NumpadAdd", ...CTRL }, "+", "\x1bO5k"],
  [{ key: "Enter", code: "NumpadEnter", numLock: true }, "\r"],
  [{ key: "+", code: "NumpadAdd", numLock: true }, undefined],
  // NumLock off turns the keypad's digits into the cursor keys, which follow the cursor mode.
  [{ key: "ArrowUp", code: "Numpad8" }, "\x1b[A", "\x1bOA"],
  [{ key: "Clear", code: "Numpad5" }, "\x1b[E", "\x1bOE"],
  [{ key: "Clear", code: "Numpad5", ...SHIFT }, "\x1b[1;2E"],
  [{ key: "Insert", code: "Numpad0" }, "\x1b[2~"],
  [{ key: "Delete", code: "NumpadDecimal" }, "\x1b[3~"],
  [{ key: "End", code: "Numpad1" }, "\x1b[F", "\x1bOF"],
  [{ key: "End", code: "Numpad1", ...SHIFT }, "\x1b[1;2F"],
  // Text arrives through the text area's input events, not as key presses.
  [{ key: "a" }, undefined],
  [{ key: "A", ...SHIFT }, undefined],
  [{ key: "界" }, undefined],
  [{ key: "😀" }, undefined],
  // AltGr types a character; Meta is the page's and the desktop's.
  [{ key: "@", ...CTRL_ALT, altGraph: true }, undefined],
  [{ key: "c", metaKey: true }, undefined],
  [{ key: "ArrowUp", metaKey: true }, undefined],
  // Keys a terminal gets nothing for.
  [{ key: "Shift", ...SHIFT }, undefined],
  [{ key: "Unidentified" }, undefined],
  [{ key: "toString" }, undefined],
  // An input method's composition keeps the keys that confirm it.
  [{ key: "Enter", isComposing: true }, undefined],
  [{ key: "c", ctrlKey: true, isComposing: true }, undefined],
];

function pressed({ numLock = false, altGraph = false, ...fields }) {
  return {
    code: "", shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, isComposing: false, ...fields,
    getModifierState: (name) => (name === "NumLock" ? numLock : name === "AltGraph" ? altGraph : false),
  };
}

for (const [event, normal, application = normal] of cases) {
  test(`${JSON.stringify(event)} sends ${JSON.stringify(normal)}, ${JSON.stringify(application)} in application mode`, () => {
    assert.equal(keyBytes(pressed(event), NORMAL), normal);
    assert.equal(keyBytes(pressed(event), APPLICATION), application);
  });
}

test("a key press without the browser's modifier lookup is read as NumLock on", () => {
  assert.equal(keyBytes({ key: "+", code: "NumpadAdd" }, APPLICATION), undefined);
  assert.equal(keyBytes({ key: "ArrowUp" }), "\x1b[A");
});

test("the modes are read from a snapshot's fields, absent ones off", () => {
  const modes = (snapshot) => ({ ...viewModes(snapshot) });
  assert.deepEqual(modes(null), NORMAL);
  assert.deepEqual(modes({}), NORMAL);
  assert.deepEqual(modes({ application_cursor_keys: true }), { ...NORMAL, applicationCursorKeys: true });
  assert.deepEqual(modes({ application_cursor_keys: true, application_keypad: true }), APPLICATION);
  assert.deepEqual(modes({ application_cursor_keys: "yes" }), NORMAL);
});
