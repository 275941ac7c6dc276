// The wheel over a terminal (src/pages/web/desktop_scroll.js and the scripts before it): a full-screen
// program gets the arrows, three a notch; at the bottom of the history PageDown reaches another program
// that pages its own view, at most once per 120 ms, without moving the reader's view; a shell on its
// normal screen gets none, and the top of the history asks for the saved transcript only. Lines are
// asked for when the reader moves the view, never when output is drawn under it.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const SESSION = "s1";
const PAGE_DOWN = "\x1b[6~";
const FULL_SCREEN_PROGRAM = { target: "shell", alternate_screen: true };
const AGENT = { target: "codex", alternate_screen: false };

// The scripts of the scrolling, in the page's order, and their features.
const SCROLL_SCRIPTS = ["desktop_reader_place.js", "desktop_older_lines.js", "desktop_program_scroll.js",
  "desktop_shown_transcript.js", "desktop_lines_in_view.js", "desktop_scroll.js"];
const SCROLL_FEATURES = ["DesktopReaderPlace", "DesktopOlderLines", "DesktopProgramScroll", "DesktopShownTranscript",
  "DesktopLinesInView", "DesktopScroll"];

// The sweep of a workspace message: each feature drops its records of the sessions not `present`.
function forgetGoneSessions(scripts, present) {
  for (const feature of Object.values(scripts)) feature.forgetGoneSessions?.(present);
}

// The scrolling with the terminal records and the gateway stood in for, and the later features wired
// as the start script wires them: a terminal holding every line of the session, its top and bottom both
// in view, the view's session fields `fields`, no saved transcript, and a record of the inputs sent
// with their options.
function wheelOnTerminal(fields = AGENT) {
  const sent = [];
  let transcriptAsked = () => {};
  const globals = {
    DesktopTerminalRecords: {
      viewOf: () => ({ line_offset: 0, total_lines: 24, lines: new Array(24).fill({ cells: [] }), ...fields }),
      nearBottom: (element, distance) => element.scrollHeight - element.clientHeight - element.scrollTop <= distance,
      rowHeightPx: () => 18,
      terminalElement: () => null,
    },
    DesktopFrame: {
      api: async () => {
        transcriptAsked();
        return { available: false };
      },
    },
    console,
  };
  const scripts = loadPageScripts(
    ["terminal_key_map.js", "desktop_mouse_report_bytes.js", "desktop_keys.js", "terminal_view.js", "terminal_gone_sessions.js",
      ...SCROLL_SCRIPTS],
    SCROLL_FEATURES, globals);
  const { DesktopScroll, DesktopProgramScroll } = scripts;
  DesktopProgramScroll.wire({ sendInput: (id, data, options) => sent.push({ id, data, options }) });
  const handlers = {};
  const terminal = {
    scrollTop: 0, scrollHeight: 432, clientHeight: 432, isConnected: true,
    addEventListener: (type, handler) => { handlers[type] = handler; },
  };
  DesktopScroll.attachTerminalScrollHandlers(terminal, SESSION);
  const wheel = (deltaY, deltaMode = 0) => handlers.wheel({ deltaY, deltaMode, preventDefault() {} });
  const wheelDown = () => wheel(120);
  // Turning up at the top may ask for the saved transcript; its answer is awaited.
  const wheelUp = async () => {
    let asked = false;
    transcriptAsked = () => { asked = true; };
    wheel(-120);
    await new Promise(setImmediate);
    return asked;
  };
  return {
    scripts, wheel, wheelDown, wheelUp, sent, pageDowns: () => sent.filter(({ data }) => data === PAGE_DOWN).length,
  };
}

test("the wheel at the ends reaches a program that pages its own view, never a shell on its normal screen", async () => {
  const input = (data) => ({ id: SESSION, data, options: { keepView: true } });
  const pageDown = [input(PAGE_DOWN)];
  const cases = [
    { name: "a shell on its normal screen", fields: { target: "shell", alternate_screen: false }, sent: [], asked: true },
    { name: "a full-screen program in a shell", fields: FULL_SCREEN_PROGRAM,
      sent: [input("\x1b[A\x1b[A\x1b[A"), input("\x1b[B\x1b[B\x1b[B")], asked: false },
    { name: "a full-screen program with application cursor keys", fields: { ...FULL_SCREEN_PROGRAM, application_cursor_keys: true },
      sent: [input("\x1bOA\x1bOA\x1bOA"), input("\x1bOB\x1bOB\x1bOB")], asked: false },
    { name: "a pager on the normal screen (less -X)", fields: { target: "shell", application_cursor_keys: true }, sent: pageDown,
      asked: true },
    { name: "an agent on its normal screen", fields: AGENT, sent: pageDown, asked: true },
    { name: "the game agent", fields: { target: "quenderly", alternate_screen: false }, sent: pageDown, asked: true },
    { name: "a shell whose gateway does not tell the screen", fields: { target: "shell" }, sent: [], asked: true },
  ];
  for (const c of cases) {
    const { wheelUp, wheelDown, sent } = wheelOnTerminal(c.fields);
    assert.equal(await wheelUp(), c.asked, c.name);
    wheelDown();
    assert.deepEqual(sent.map((entry) => ({ ...entry, options: { ...entry.options } })), c.sent, c.name);
  }
});

test("over a full-screen program, turns smaller than a notch add up to one, and a turn back starts afresh", () => {
  const cases = [
    { name: "three turns of a third of a notch", turns: [[-40], [-40], [-40]], sent: ["", "", "\x1b[A\x1b[A\x1b[A"] },
    { name: "a turn of two notches", turns: [[200]], sent: ["\x1b[B".repeat(6)] },
    { name: "half a notch up, then one down", turns: [[-50], [100]], sent: ["", "\x1b[B\x1b[B\x1b[B"] },
    { name: "in lines, three a notch", turns: [[-3, 1]], sent: ["\x1b[A\x1b[A\x1b[A"] },
    { name: "a page", turns: [[1, 2]], sent: ["\x1b[B\x1b[B\x1b[B"] },
  ];
  for (const c of cases) {
    const { wheel, sent } = wheelOnTerminal(FULL_SCREEN_PROGRAM);
    const each = c.turns.map(([deltaY, deltaMode]) => {
      const before = sent.length;
      wheel(deltaY, deltaMode);
      return sent.slice(before).map(({ data }) => data).join("");
    });
    assert.deepEqual(each, c.sent, c.name);
  }
});

test("wheel turns in quick succession send PageDown once, across what the page does in between", () => {
  const cases = [
    { name: "nothing in between", between: () => {} },
    { name: "the gone-session sweep of a workspace message, the session still present",
      between: (scripts) => forgetGoneSessions(scripts, new Set([SESSION, "s2"])) },
  ];
  for (const c of cases) {
    const { scripts, wheelDown, pageDowns } = wheelOnTerminal();
    wheelDown();
    c.between(scripts);
    wheelDown();
    assert.equal(pageDowns(), 1, c.name);
  }
});

test("a session that leaves the workspace takes its wheel throttle with it", () => {
  const { scripts, wheelDown } = wheelOnTerminal();
  wheelDown();
  forgetGoneSessions(scripts, new Set(["s2"]));
  assert.equal(scripts.DesktopProgramScroll.sessionRecords().lastProgramScrollInputAt.size, 0);
});

// A terminal following a flooding session: 200 older lines above the 28 drawn (one row of 18 px each),
// the view of 24 rows at the bottom, and a record of the lines asked for.
function terminalFollowingOutput() {
  const asked = [];
  const rowHeight = 18;
  const view = { target: "shell", line_offset: 200, total_lines: 228, lines: new Array(28).fill({ cells: [] }) };
  // Its scrollTop kept within the scrollable range, as an element's is.
  let top = 0;
  const terminal = {
    scrollHeight: 228 * rowHeight, clientHeight: 24 * rowHeight, isConnected: true, handlers: {},
    get scrollTop() { return top; },
    set scrollTop(value) { top = Math.max(0, Math.min(this.scrollHeight - this.clientHeight, value)); },
    addEventListener(type, handler) { this.handlers[type] = handler; },
  };
  const globals = {
    DesktopTerminalRecords: {
      viewOf: () => view,
      nearBottom: (element, distance = 24) => element.scrollHeight - element.clientHeight - element.scrollTop <= distance,
      rowHeightPx: () => rowHeight,
      terminalElement: () => terminal,
      terminalShown: () => true,
    },
    DesktopFrame: { api: async () => ({ available: false }) },
    // The lifetime of a request for older lines is not under test.
    setTimeout: () => 0,
    console,
  };
  const scripts = loadPageScripts(["terminal_key_map.js", "desktop_keys.js", "terminal_view.js",
    "terminal_older_lines.js", "desktop_watch_lines.js", "terminal_gone_sessions.js", ...SCROLL_SCRIPTS],
  SCROLL_FEATURES, globals);
  const { DesktopScroll, DesktopReaderPlace } = scripts;
  const watchTerminal = (id, options = {}) => asked.push({ ...options }) > 0;
  for (const feature of [scripts.DesktopOlderLines, scripts.DesktopLinesInView, DesktopScroll]) feature.wire({ watchTerminal });
  DesktopScroll.attachTerminalScrollHandlers(terminal, SESSION);
  DesktopReaderPlace.followTerminalBottom(SESSION);
  const bottom = terminal.scrollHeight - terminal.clientHeight;
  // The scroll event of whatever moved the view last.
  const scrolled = () => terminal.handlers.scroll();
  return { DesktopScroll, terminal, bottom, rowHeight, scrolled, asked };
}

test("lines are asked for when the reader moves the view, never when output is drawn under it", () => {
  const cases = [
    {
      name: "output drawn: the page keeps the reader at the bottom",
      move: ({ DesktopScroll, terminal }) => {
        terminal.scrollHeight += 3 * 18;
        DesktopScroll.restoreTerminalScrollState(SESSION, terminal);
      },
      asked: [],
    },
    {
      name: "output drawn twice, the reader still following",
      move: ({ DesktopScroll, terminal, scrolled }) => {
        for (let draw = 0; draw < 2; draw += 1) {
          terminal.scrollHeight += 18;
          DesktopScroll.restoreTerminalScrollState(SESSION, terminal);
          scrolled();
        }
      },
      asked: [],
    },
    {
      name: "the reader scrolls up three rows, near the top of the lines drawn",
      move: ({ terminal, bottom }) => { terminal.scrollTop = bottom - 3 * 18; },
      asked: [{ expandUp: true }],
    },
    {
      name: "the reader scrolls down to the bottom",
      move: ({ terminal, bottom }) => {
        terminal.scrollTop = bottom - 1;
        terminal.scrollTop = bottom;
      },
      asked: [],
    },
  ];
  for (const c of cases) {
    const fixture = terminalFollowingOutput();
    c.move(fixture);
    fixture.scrolled();
    assert.deepEqual(fixture.asked.map((options) => ({ ...options })), c.asked, c.name);
  }
});
