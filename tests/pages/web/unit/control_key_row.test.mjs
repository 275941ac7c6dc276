// The phone page's row of keys (src/pages/web/control_key_row.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { rowKeyBytes, typedWithCtrl, holdsModifier, rowHtml } =
  loadPageScripts(["terminal_key_map.js", "control_key_row.js"], ["ControlKeyRow"]).ControlKeyRow;

const NORMAL = { applicationCursorKeys: false, applicationKeypad: false };
const APPLICATION = { applicationCursorKeys: true, applicationKeypad: true };

// Each row: a key of the row, whether Ctrl is held, its bytes in normal and application cursor mode.
const cases = [
  ["escape", false, "\x1b"],
  ["tab", false, "\t"],
  ["backtab", false, "\x1b[Z"],
  ["up", false, "\x1b[A", "\x1bOA"],
  ["down", false, "\x1b[B", "\x1bOB"],
  ["right", false, "\x1b[C", "\x1bOC"],
  ["left", false, "\x1b[D", "\x1bOD"],
  ["pageup", false, "\x1b[5~"],
  ["pagedown", false, "\x1b[6~"],
  ["left", true, "\x1b[1;5D"],
  ["right", true, "\x1b[1;5C"],
  ["pageup", true, "\x1b[5;5~"],
  ["ctrl", false, undefined],
  ["nonesuch", false, undefined],
];
for (const [name, ctrl, normal, application = normal] of cases) {
  test(`${name}${ctrl ? " with Ctrl" : ""} sends ${JSON.stringify(normal)}, ${JSON.stringify(application)}`, () => {
    assert.equal(rowKeyBytes(name, { ctrl }, NORMAL), normal);
    assert.equal(rowKeyBytes(name, { ctrl }, APPLICATION), application);
  });
}

test("text typed with Ctrl held sends one character's control byte, longer text nothing", () => {
  assert.equal(typedWithCtrl("c"), "\x03");
  assert.equal(typedWithCtrl("D"), "\x04");
  assert.equal(typedWithCtrl(" "), "\x00");
  assert.equal(typedWithCtrl("["), "\x1b");
  assert.equal(typedWithCtrl("é"), undefined);
  assert.equal(typedWithCtrl("ab"), undefined);
});

test("Ctrl alone holds a modifier, and the row has a button for each key", () => {
  assert.equal(holdsModifier("ctrl"), true);
  assert.equal(holdsModifier("escape"), false);
  const names = [...rowHtml().matchAll(/data-row-key="([a-z]+)"/g)].map(([, name]) => name);
  assert.deepEqual(names, ["escape", "tab", "backtab", "ctrl", "pageup", "pagedown", "left", "up", "down", "right"]);
});
