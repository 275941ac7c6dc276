// The desktop terminals' keys, by the modes of a session's last view (src/pages/web/desktop_keys.js):
// what the page does with each key press, and the bytes it sends.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { terminalKeyBytes, viewportKeyBytes, keyAction } = loadPageScripts(
  ["terminal_key_map.js", "desktop_mouse_report_bytes.js", "desktop_keys.js"], ["DesktopKeys"]).DesktopKeys;

const less = { alternate_screen: true, application_cursor_keys: true, application_keypad: true };

const presses = [
  { event: { key: "ArrowDown" }, view: null, bytes: "\x1b[B" },
  { event: { key: "ArrowDown" }, view: less, bytes: "\x1bOB" },
  { event: { key: "ArrowDown", ctrlKey: true }, view: less, bytes: "\x1b[1;5B" },
  { event: { key: "Backspace" }, view: null, bytes: "\x7f" },
  { event: { key: "b", altKey: true }, view: null, bytes: "\x1bb" },
  // Enter known by its code, whatever an input method named the key.
  { event: { key: "x", code: "NumpadEnter" }, view: null, bytes: "\r" },
  { event: { key: "Process", code: "Enter" }, view: null, bytes: "\r" },
  { event: { key: "Process", code: "Enter", isComposing: true }, view: null, bytes: undefined },
  { event: { key: "a" }, view: null, bytes: undefined },
];
for (const { event, view, bytes } of presses) {
  test(`${JSON.stringify(event)} for ${JSON.stringify(view)} sends ${JSON.stringify(bytes)}`, () => {
    assert.equal(terminalKeyBytes({ code: "", ...event }, view), bytes);
  });
}

// The paging keys the view leaves to a program that pages itself.
const paging = [
  { key: "PageUp", view: less, bytes: "\x1b[5~" },
  { key: "PageDown", view: less, bytes: "\x1b[6~" },
  { key: "Home", view: less, bytes: "\x1bOH" },
  { key: "End", view: less, bytes: "\x1bOF" },
  { key: "Home", view: { alternate_screen: true }, bytes: "\x1b[H" },
  { key: "End", view: { alternate_screen: true }, bytes: "\x1b[F" },
];
for (const { key, view, bytes } of paging) {
  test(`the view's ${key} for ${JSON.stringify(view)} sends ${JSON.stringify(bytes)}`, () => {
    assert.equal(viewportKeyBytes(key, view), bytes);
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

// Each row: a key press, where it is pressed ({view, inSink, selecting, transcriptShown}), what the
// page does with it.
const actions = [
  // At a shell's prompt PageUp and PageDown move the view, and Home and End reach the line editor; a
  // program that pages its own view gets them all at once, whatever lies above its view.
  [{ key: "PageUp" }, { view: SHELL }, VIEW],
  [{ key: "PageUp" }, { view: ZSH, inSink: true }, VIEW],
  [{ key: "PageDown" }, { view: BASH, inSink: true }, VIEW],
  [{ key: "PageUp" }, { view: null }, VIEW],
  [{ key: "Home" }, { view: BASH, inSink: true }, { bytes: "\x1b[H" }],
  [{ key: "End" }, { view: SHELL }, { bytes: "\x1b[F" }],
  [{ key: "End" }, { view: ZSH, inSink: true }, { bytes: "\x1bOF" }],
  [{ key: "PageUp" }, { view: VIM, inSink: true }, { bytes: "\x1b[5~" }],
  [{ key: "Home" }, { view: VIM }, { bytes: "\x1b[H" }],
  [{ key: "Home" }, { view: PAGER, inSink: true }, { bytes: "\x1bOH" }],
  [{ key: "PageDown" }, { view: MOUSE, inSink: true }, { bytes: "\x1b[6~" }],
  [{ key: "End" }, { view: AGENT, inSink: true }, { bytes: "\x1b[F" }],
  // Shift with the paging keys moves the view over any program, but for Home and End on the alternate
  // screen, which has no history: they are the program's, Shift kept.
  [{ key: "PageUp", shiftKey: true }, { view: VIM, inSink: true }, VIEW],
  [{ key: "PageDown", shiftKey: true }, { view: AGENT, inSink: true }, VIEW],
  [{ key: "Home", shiftKey: true }, { view: ZSH, inSink: true }, VIEW],
  [{ key: "Home", shiftKey: true }, { view: AGENT, inSink: true }, VIEW],
  [{ key: "End", shiftKey: true }, { view: PAGER, inSink: true }, VIEW],
  [{ key: "Home", shiftKey: true }, { view: VIM, inSink: true }, { bytes: "\x1b[1;2H" }],
  [{ key: "End", shiftKey: true }, { view: VIM, inSink: true }, { bytes: "\x1b[1;2F" }],
  [{ key: "PageUp", ctrlKey: true }, { view: SHELL, inSink: true }, { bytes: "\x1b[5;5~" }],
  // The saved transcript shown in place of the terminal is the page's to move.
  [{ key: "PageUp" }, { view: AGENT, transcriptShown: true }, VIEW],
  // A character typed where the sink has not the focus is sent; in the sink it arrives as input.
  [{ key: "a" }, { view: SHELL }, { bytes: "a" }],
  [{ key: "界" }, { view: SHELL }, { bytes: "界" }],
  [{ key: "a" }, { view: SHELL, inSink: true }, null],
  // Ctrl+A selects the pane's text outside the sink and is the program's in it; Ctrl+C copies while a
  // selection is held only, Ctrl+Shift+C always.
  [{ key: "a", ctrlKey: true }, { view: SHELL }, { selectAll: true }],
  [{ key: "a", ctrlKey: true }, { view: SHELL, inSink: true }, { bytes: "\x01" }],
  [{ key: "c", ctrlKey: true }, { view: SHELL, inSink: true, selecting: true }, { copy: true }],
  [{ key: "c", ctrlKey: true }, { view: SHELL, inSink: true }, { bytes: "\x03" }],
  [{ key: "c", metaKey: true }, { view: SHELL, selecting: true }, { copy: true }],
  [{ key: "C", ctrlKey: true, shiftKey: true }, { view: SHELL, inSink: true }, { copy: true }],
  [{ key: "C", ctrlKey: true, shiftKey: true }, { view: SHELL, inSink: true, selecting: true }, { copy: true }],
  // Pastes are the browser's, but Ctrl+Shift+V, which reads the clipboard as the menu's Paste.
  [{ key: "v", ctrlKey: true }, { view: SHELL, inSink: true }, null],
  [{ key: "V", ctrlKey: true, shiftKey: true }, { view: SHELL, inSink: true }, { paste: true }],
  [{ key: "Insert", shiftKey: true }, { view: SHELL }, null],
  [{ key: "Insert" }, { view: SHELL }, { bytes: "\x1b[2~" }],
  // A composition keeps its keys.
  [{ key: "Enter", isComposing: true }, { view: SHELL, inSink: true }, null],
  [{ key: "Shift", shiftKey: true }, { view: SHELL, inSink: true }, null],
];
for (const [event, context, action] of actions) {
  test(`${JSON.stringify(event)} in ${JSON.stringify(context)} does ${JSON.stringify(action)}`, () => {
    const done = keyAction({ code: "", shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, ...event },
      { inSink: false, selecting: false, transcriptShown: false, ...context });
    assert.deepEqual(done === null ? null : { ...done }, action);
  });
}
