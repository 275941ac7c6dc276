// Text a page's input takes in as one insertion, as the program gets it (src/pages/web/terminal_text_insertion.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { insertedText } = loadPageScripts(["terminal_text_insertion.js"], ["TerminalTextInsertion"]).TerminalTextInsertion;

// A drop carries its text in a DataTransfer, not in `data`.
const dropped = (text) => ({ getData: (type) => (type === "text/plain" ? text : "") });

const cases = [
  // One line typed or committed goes as typed keys.
  { inputType: "insertText", data: "a", sent: { text: "a", paste: false } },
  { inputType: "insertText", data: "中文", sent: { text: "中文", paste: false } },
  { inputType: "insertReplacementText", data: "word", sent: { text: "word", paste: false } },
  // Several lines in one piece are a paste, whatever brought them; a line break alone of either kind.
  { inputType: "insertText", data: "one\ntwo", sent: { text: "one\ntwo", paste: true } },
  { inputType: "insertText", data: "one\r\ntwo", sent: { text: "one\r\ntwo", paste: true } },
  { inputType: "insertText", data: "rm -r build\r", sent: { text: "rm -r build\r", paste: true } },
  { inputType: "insertReplacementText", data: "a\nb", sent: { text: "a\nb", paste: true } },
  { inputType: "insertFromDrop", dataTransfer: dropped("ls\nrm x"), sent: { text: "ls\nrm x", paste: true } },
  { inputType: "insertFromYank", data: "a\nb", sent: { text: "a\nb", paste: true } },
  // A paste is a paste, one line or several.
  { inputType: "insertFromPaste", dataTransfer: dropped("one line"), sent: { text: "one line", paste: true } },
  { inputType: "insertFromPasteAsQuotation", data: "q", sent: { text: "q", paste: true } },
  // No text yet, or no text insertion: the caller's other ways.
  { inputType: "insertFromPaste", data: null, dataTransfer: dropped(""), sent: null },
  { inputType: "insertText", data: "", sent: null },
  { inputType: "insertParagraph", data: null, sent: null },
  { inputType: "insertLineBreak", data: null, sent: null },
  { inputType: "insertCompositionText", data: "zh", sent: null },
  { inputType: "deleteContentBackward", data: null, sent: null },
];

for (const { sent, ...event } of cases) {
  test(`${event.inputType} of ${JSON.stringify(event.data ?? event.dataTransfer?.getData("text/plain"))}`, () => {
    const result = insertedText({ data: null, dataTransfer: null, ...event });
    assert.deepEqual(result === null ? null : { ...result }, sent);
  });
}
