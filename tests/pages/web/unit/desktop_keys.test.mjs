// The desktop terminals' keys, by the modes of a session's last snapshot (src/pages/web/desktop_keys.js):
// what the page does with each key press, and the bytes it sends.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { terminalKeyBytes, viewportKeyBytes, keyAction } = loadPageScripts(
  ["terminal_key_map.js", "desktop_mouse_report_bytes.js", "desktop_keys.js"], ["DesktopKeys"]).DesktopKeys;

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

const SHELL = { target: "shell", alternate_screen: false };
const BASH = { target: "shell", at_shell_prompt: true };
// zsh's line editor turns on application cursor keys at its prompt.
const ZSH = { target: "shell", application_cursor_keys: true, at_shell_prompt: true };
const VIM = { target: "shell", alternate_screen: true };
const PAGER = { target: "shell", application_cursor_keys: true };
const MOUSE = { target: "shell", mouse_reports: 1000 };
const AGENT = { target: "codex" };
const VIEW = { view: true };

// Each row: a key press, where it is pressed ({snapshot, inSink, selecting, transcriptShown}), what the
// page does with it.
const actions = [
  // At a shell's prompt PageUp and PageDown move the view, and Home and End reach the line editor; a
  // program that pages its own view gets them all at once, whatever lies above its view.
  [{ key: "PageUp" }, { snapshot: SHELL }, VIEW],
  [{ key: "PageUp" }, { snapshot: ZSH, inSink: true }, VIEW],
  [{ key: "PageDown" }, { snapshot: BASH, inSink: true }, VIEW],
  [{ key: "PageUp" }, { snapshot: null }, VIEW],
  [{ key: "Home" }, { snapshot: BASH, inSink: true }, { bytes: "\x1b[H" }],
  [{ key: "End" }, { snapshot: SHELL }, { bytes: "\x1b[F" }],
  [{ key: "End" }, { snapshot: ZSH, inSink: true }, { bytes: "\x1bOF" }],
  [{ key: "PageUp" }, { snapshot: VIM, inSink: true }, { bytes: "\x1b[5~" }],
  [{ key: "Home" }, { snapshot: VIM }, { bytes: "\x1b[H" }],
  [{ key: "Home" }, { snapshot: PAGER, inSink: true }, { bytes: "\x1bOH" }],
  [{ key: "PageDown" }, { snapshot: MOUSE, inSink: true }, { bytes: "\x1b[6~" }],
  [{ key: "End" }, { snapshot: AGENT, inSink: true }, { bytes: "\x1b[F" }],
  // Shift with the paging keys moves the view over any program, but for Home and End on the alternate
  // screen, which has no history: they are the program's, Shift kept.
  [{ key: "PageUp", shiftKey: true }, { snapshot: VIM, inSink: true }, VIEW],
  [{ key: "PageDown", shiftKey: true }, { snapshot: AGENT, inSink: true }, VIEW],
  [{ key: "Home", shiftKey: true }, { snapshot: ZSH, inSink: true }, VIEW],
  [{ key: "Home", shiftKey: true }, { snapshot: AGENT, inSink: true }, VIEW],
  [{ key: "End", shiftKey: true }, { snapshot: PAGER, inSink: true }, VIEW],
  [{ key: "Home", shiftKey: true }, { snapshot: VIM, inSink: true }, { bytes: "\x1b[1;2H" }],
  [{ key: "End", shiftKey: true }, { snapshot: VIM, inSink: true }, { bytes: "\x1b[1;2F" }],
  [{ key: "PageUp", ctrlKey: true }, { snapshot: SHELL, inSink: true }, { bytes: "\x1b[5;5~" }],
  // The saved transcript shown in place of the terminal is the page's to move.
  [{ key: "PageUp" }, { snapshot: AGENT, transcriptShown: true }, VIEW],
  // A character typed where the sink has not the focus is sent; in the sink it arrives as input.
  [{ key: "a" }, { snapshot: SHELL }, { bytes: "a" }],
  [{ key: "界" }, { snapshot: SHELL }, { bytes: "界" }],
  [{ key: "a" }, { snapshot: SHELL, inSink: true }, null],
  // Ctrl+A selects the pane's text outside the sink and is the program's in it; Ctrl+C copies while a
  // selection is held only, Ctrl+Shift+C always.
  [{ key: "a", ctrlKey: true }, { snapshot: SHELL }, { selectAll: true }],
  [{ key: "a", ctrlKey: true }, { snapshot: SHELL, inSink: true }, { bytes: "\x01" }],
  [{ key: "c", ctrlKey: true }, { snapshot: SHELL, inSink: true, selecting: true }, { copy: true }],
  [{ key: "c", ctrlKey: true }, { snapshot: SHELL, inSink: true }, { bytes: "\x03" }],
  [{ key: "c", metaKey: true }, { snapshot: SHELL, selecting: true }, { copy: true }],
  [{ key: "C", ctrlKey: true, shiftKey: true }, { snapshot: SHELL, inSink: true }, { copy: true }],
  [{ key: "C", ctrlKey: true, shiftKey: true }, { snapshot: SHELL, inSink: true, selecting: true }, { copy: true }],
  // Pastes are the browser's, but Ctrl+Shift+V, which reads the clipboard as the menu's Paste.
  [{ key: "v", ctrlKey: true }, { snapshot: SHELL, inSink: true }, null],
  [{ key: "V", ctrlKey: true, shiftKey: true }, { snapshot: SHELL, inSink: true }, { paste: true }],
  [{ key: "Insert", shiftKey: true }, { snapshot: SHELL }, null],
  [{ key: "Insert" }, { snapshot: SHELL }, { bytes: "\x1b[2~" }],
  // A composition keeps its keys.
  [{ key: "Enter", isComposing: true }, { snapshot: SHELL, inSink: true }, null],
  [{ key: "Shift", shiftKey: true }, { snapshot: SHELL, inSink: true }, null],
];
for (const [event, context, action] of actions) {
  test(`${JSON.stringify(event)} in ${JSON.stringify(context)} does ${JSON.stringify(action)}`, () => {
    const done = keyAction({ code: "", shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, ...event },
      { inSink: false, selecting: false, transcriptShown: false, ...context });
    assert.deepEqual(done === null ? null : { ...done }, action);
  });
}
