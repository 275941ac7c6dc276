// Mouse reports as xterm sends them (src/pages/web/desktop_mouse_report_bytes.js).
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { reportBytes, viewMouseModes } = loadPageScripts(["desktop_mouse_report_bytes.js"], ["DesktopMouseReportBytes"])
  .DesktopMouseReportBytes;

const old = (code, x, y) => "\x1b[M" + String.fromCharCode(32 + code, 32 + x, 32 + y);
const LEFT_AT = { button: 0, column: 4, row: 2 };

// Each row: a report, the program's modes, its bytes.
const cases = [
  // Presses and releases in either form, at the cell counted from 1.
  [{ action: "press", ...LEFT_AT }, { reports: 1000, sgr: true }, "\x1b[<0;5;3M"],
  [{ action: "release", ...LEFT_AT }, { reports: 1000, sgr: true }, "\x1b[<0;5;3m"],
  [{ action: "press", ...LEFT_AT }, { reports: 1000, sgr: false }, old(0, 5, 3)],
  [{ action: "release", ...LEFT_AT }, { reports: 1000, sgr: false }, old(3, 5, 3)],
  [{ action: "press", button: 1, column: 0, row: 0 }, { reports: 1000, sgr: true }, "\x1b[<1;1;1M"],
  [{ action: "press", button: 2, column: 119, row: 39 }, { reports: 1000, sgr: true }, "\x1b[<2;120;40M"],
  [{ action: "release", button: 2, column: 0, row: 0 }, { reports: 1000, sgr: true }, "\x1b[<2;1;1m"],
  // Modifiers add 4 (Shift), 8 (Alt) and 16 (Ctrl).
  [{ action: "press", ...LEFT_AT, ctrlKey: true }, { reports: 1000, sgr: true }, "\x1b[<16;5;3M"],
  [{ action: "press", ...LEFT_AT, altKey: true, shiftKey: true }, { reports: 1000, sgr: true }, "\x1b[<12;5;3M"],
  // The wheel: 64 up, 65 down, in every mode that reports.
  [{ action: "wheel", up: true, column: 0, row: 0 }, { reports: 1000, sgr: true }, "\x1b[<64;1;1M"],
  [{ action: "wheel", up: false, column: 9, row: 9 }, { reports: 1000, sgr: false }, old(65, 10, 10)],
  // Drags from 1002 on, every move with 1003 only.
  [{ action: "drag", ...LEFT_AT }, { reports: 1000, sgr: true }, undefined],
  [{ action: "drag", ...LEFT_AT }, { reports: 1002, sgr: true }, "\x1b[<32;5;3M"],
  [{ action: "drag", ...LEFT_AT }, { reports: 1003, sgr: false }, old(32, 5, 3)],
  [{ action: "move", column: 4, row: 2 }, { reports: 1002, sgr: true }, undefined],
  [{ action: "move", column: 4, row: 2 }, { reports: 1003, sgr: true }, "\x1b[<35;5;3M"],
  // Nothing for a program that asked for nothing.
  [{ action: "press", ...LEFT_AT }, { reports: 0, sgr: true }, undefined],
  [{ action: "wheel", up: true, column: 0, row: 0 }, { reports: 0, sgr: false }, undefined],
  // The older form stops where a number would not stay one byte; the SGR form has no limit.
  [{ action: "press", button: 0, column: 94, row: 0 }, { reports: 1000, sgr: false }, old(0, 95, 1)],
  [{ action: "press", button: 0, column: 95, row: 0 }, { reports: 1000, sgr: false }, undefined],
  [{ action: "press", button: 0, column: 300, row: 0 }, { reports: 1000, sgr: true }, "\x1b[<0;301;1M"],
];

for (const [report, modes, bytes] of cases) {
  test(`${JSON.stringify(report)} with ${JSON.stringify(modes)} sends ${JSON.stringify(bytes)}`, () => {
    assert.equal(reportBytes(report, modes), bytes);
  });
}

test("the modes are read from a snapshot's fields, others off", () => {
  const modes = (snapshot) => ({ ...viewMouseModes(snapshot) });
  assert.deepEqual(modes(null), { reports: 0, sgr: false });
  assert.deepEqual(modes({ mouse_reports: 1002, mouse_sgr: true }), { reports: 1002, sgr: true });
  assert.deepEqual(modes({ mouse_reports: 9 }), { reports: 0, sgr: false });
  assert.deepEqual(modes({ mouse_sgr: true }), { reports: 0, sgr: true });
});
