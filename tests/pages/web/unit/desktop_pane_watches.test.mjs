// The lines a pane's watch asks for when it is sent again, as a resize sends it
// (src/pages/web/desktop_pane_watches.js and the scripts before it): a reader following the newest
// lines, or not seen yet, gets the newest; one who scrolled back keeps the lines drawn, or gets the
// lines at a view that left them.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const SESSION = "s1";
const ROW_PX = 18;

// A pane of 19 rows whose session holds 30,000 lines and whose newest 32 have come; `drawn` says
// whether they are drawn yet (a terminal that draws none stands at its top), `reader` where the reader
// was last seen ({scrollTop} or none).
function paneWatch({ drawn, reader }) {
  const view = { id: SESSION, line_offset: 29968, total_lines: 30000, lines: new Array(32).fill({ cells: [] }) };
  const terminal = { clientHeight: 19 * ROW_PX, scrollHeight: drawn ? 30000 * ROW_PX : 19 * ROW_PX, scrollTop: 0 };
  const sent = [];
  const scripts = loadPageScripts(
    ["terminal_view.js", "terminal_gone_sessions.js", "terminal_watches.js", "desktop_watch_lines.js",
      "desktop_reader_place.js", "desktop_lines_in_view.js", "desktop_pane_watches.js"],
    ["DesktopReaderPlace", "DesktopPaneWatches"],
    {
      DesktopFrame: { send: (message) => sent.push(message) },
      DesktopOlderLines: { historyLoading: () => false },
      DesktopShownTranscript: { shownTranscript: () => null },
      DesktopTerminalRecords: {
        viewOf: () => view, terminalElement: () => terminal, terminalShown: () => true, rowHeightPx: () => ROW_PX,
        nearBottom: (element, distance = 4) => element.scrollHeight - element.clientHeight - element.scrollTop <= distance,
      },
    });
  if (reader) {
    terminal.scrollTop = reader.scrollTop;
    scripts.DesktopReaderPlace.storeScrollState(SESSION, terminal);
  } else if (drawn) {
    terminal.scrollTop = terminal.scrollHeight - terminal.clientHeight;
  }
  scripts.DesktopPaneWatches.watchTerminal(SESSION);
  return sent.map(({ start_line: startLine }) => startLine);
}

test("a watch sent again asks for the lines the reader reads", () => {
  const bottom = (30000 - 19) * ROW_PX;
  const cases = [
    { name: "the first lines come but are not drawn yet", drawn: false, reader: null, startLines: [null] },
    { name: "drawn, the reader not seen yet", drawn: true, reader: null, startLines: [null] },
    { name: "the reader at the bottom", drawn: true, reader: { scrollTop: bottom }, startLines: [null] },
    { name: "the reader scrolled back among the lines drawn", drawn: true, reader: { scrollTop: bottom - 5 * ROW_PX },
      startLines: [29968] },
    { name: "the reader at the top of the history", drawn: true, reader: { scrollTop: 0 }, startLines: [0] },
  ];
  for (const c of cases) assert.deepEqual(paneWatch(c), c.startLines, c.name);
});
