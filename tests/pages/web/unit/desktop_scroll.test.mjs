// The wheel at the bottom of a full-screen program's terminal (src/pages/web/desktop_scroll.js):
// PageDown reaches the program at most once per 120 ms, whatever the page does in between.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const SESSION = "s1";
const PAGE_DOWN = "\x1b[6~";

// The scrolling with the panes and the input it reaches through stood in for: a terminal at its
// bottom, holding every line of the program, and a record of the inputs sent.
function wheelAtBottom() {
  const sent = [];
  const globals = {
    DesktopPanes: {
      snapshotOf: () => ({ line_offset: 0, total_lines: 24, lines: new Array(24).fill({ cells: [] }) }),
      nearBottom: (element, distance) => element.scrollHeight - element.clientHeight - element.scrollTop <= distance,
      rowHeightPx: () => 18,
      terminalElement: () => null,
    },
    DesktopInput: { sendInput: (id, data) => sent.push([id, data]) },
  };
  const { DesktopScroll } = loadPageScripts(
    ["key_map.js", "desktop_keys.js", "terminal_view.js", "desktop_gone_sessions.js", "desktop_scroll.js"],
    ["DesktopScroll"], globals);
  const handlers = {};
  const terminal = {
    scrollTop: 0, scrollHeight: 432, clientHeight: 432, isConnected: true,
    addEventListener: (type, handler) => { handlers[type] = handler; },
  };
  DesktopScroll.attachTerminalScrollHandlers(terminal, SESSION);
  const wheelDown = () => handlers.wheel({ deltaY: 120, preventDefault() {} });
  return { DesktopScroll, wheelDown, pageDowns: () => sent.filter(([, data]) => data === PAGE_DOWN).length };
}

test("wheel turns in quick succession send PageDown once, across what the page does in between", () => {
  const cases = [
    { name: "nothing in between", between: () => {} },
    { name: "the gone-session sweep of a workspace message, the session still present",
      between: (scroll) => scroll.forgetGoneSessions(new Set([SESSION, "s2"])) },
  ];
  for (const c of cases) {
    const { DesktopScroll, wheelDown, pageDowns } = wheelAtBottom();
    wheelDown();
    c.between(DesktopScroll);
    wheelDown();
    assert.equal(pageDowns(), 1, c.name);
  }
});

test("a session that leaves the workspace takes its wheel throttle with it", () => {
  const { DesktopScroll, wheelDown } = wheelAtBottom();
  wheelDown();
  DesktopScroll.forgetGoneSessions(new Set(["s2"]));
  assert.equal(DesktopScroll.sessionRecords().lastProgramScrollInputAt.size, 0);
});
