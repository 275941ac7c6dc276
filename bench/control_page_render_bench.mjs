// What the control page costs a phone's main thread: drawing one 160-line snapshot of coloured output,
// and following the bottom of a session that prints 10,000 lines, at the page's 800 ms poll. Beside
// it, in the same Chromium: JSON.parse of that snapshot (the floor) and xterm.js's DOM renderer
// writing the same 160 lines (the peer). Run through page_bench.sh control_page_render_bench.
import fs from "node:fs";
import { fileURLToPath } from "node:url";

import { launchBrowser, PHONE, until } from "../tests/pages/web/support/browser.mjs";
import { GatewayServer } from "../tests/pages/web/support/gateway_server.mjs";

const PRINTED_LINES = 10000;
const BATCH_LINES = 500;
const SNAPSHOT_LINES = 160;
const WARM_UP = 5;
const REPETITIONS = 40;
const POLL_MS = 800;
const xtermFile = (name) => fileURLToPath(new URL(`../tests/pages/web/node_modules/@xterm/xterm/${name}`, import.meta.url));

// One line of build-log-like output with eight colour runs; the shell prints the same bytes.
function colouredLine(i) {
  const hue = (i % 6) + 1;
  return `\x1b[2m${String(i).padStart(5, "0")}\x1b[0m \x1b[1;32muser@host\x1b[0m:\x1b[34m~/src/module_${i % 7}` +
    `\x1b[0m$ \x1b[3${hue}mmake target_${i}\x1b[0m \x1b[4${hue};30m warn \x1b[0m \x1b[4mnote\x1b[0m ` +
    "compiled without errors";
}

// The same lines from `sh`, in batches with a pause between them so that the page follows a growing
// screen for several polls; "DONE" (typed apart, so the command line does not read so) marks the end.
const PRINT_COMMAND =
  `i=0; while [ $i -lt ${PRINTED_LINES} ]; do ` +
  "printf '\\033[2m%05d\\033[0m \\033[1;32muser@host\\033[0m:\\033[34m~/src/module_%d\\033[0m$ " +
  "\\033[3%dmmake target_%d\\033[0m \\033[4%d;30m warn \\033[0m \\033[4mnote\\033[0m compiled without errors\\n' " +
  "$i $((i % 7)) $((i % 6 + 1)) $i $((i % 6 + 1)); " +
  `i=$((i + 1)); if [ $((i % ${BATCH_LINES})) -eq 0 ]; then sleep 0.4; fi; done; echo DO''NE\r`;

// Keeps the page's last `terminal` reply as received, and can hold back everything the page sends so
// that its polls draw nothing while the draw is timed.
function installHook() {
  const hook = { lastTerminal: null, socket: null, holdAll: false };
  window.benchHook = hook;
  const PageWebSocket = window.WebSocket;
  window.WebSocket = class extends PageWebSocket {
    constructor(...args) {
      super(...args);
      hook.socket = this;
      this.addEventListener("message", (event) => {
        if (event.data.startsWith('{"type":"terminal"')) hook.lastTerminal = event.data;
      });
    }

    send(data) {
      if (!hook.holdAll) super.send(data);
    }
  };
}

// The renderer's main-thread time, in milliseconds, from Chromium's own accounting.
async function mainThreadClock(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  return async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((metric) => metric.name === "TaskDuration").value * 1000;
  };
}

// Main-thread milliseconds per run of `step` (a page function that resolves once its work is painted),
// less the cost of the same wait for two frames with no work.
async function perRepetition(page, clock, step, argument) {
  const idle = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const measure = async (body, arg) => {
    for (let i = 0; i < WARM_UP; i += 1) await page.evaluate(body, arg);
    const start = await clock();
    for (let i = 0; i < REPETITIONS; i += 1) await page.evaluate(body, arg);
    return ((await clock()) - start) / REPETITIONS;
  };
  const empty = await measure(idle);
  return (await measure(step, argument)) - empty;
}

async function sessionShows(gateway, session, text) {
  const reply = await gateway.request({ type: "snapshot", session_id: session, line_count: 5 });
  return reply.type === "terminal" && reply.terminal.plain_text.split("\n").some((line) => line.trim() === text);
}

async function measureControlPage(browser, gateway) {
  const session = await gateway.createShell("bench");
  const page = await browser.context.newPage();
  await page.addInitScript(installHook);
  await page.goto(gateway.url("/"));
  await until(() => page.evaluate(() => document.querySelectorAll(".story.active .terminal .line").length > 0),
    "the first drawing");
  const clock = await mainThreadClock(page);

  // Following the bottom while the session prints; checked from the gateway's side, not the page's.
  const busyBefore = await clock();
  const started = Date.now();
  await gateway.type(session, PRINT_COMMAND);
  await until(async () => {
    await new Promise((resolve) => setTimeout(resolve, 500));
    return sessionShows(gateway, session, "DONE");
  }, "the printing to end", 300000);
  await until(() => page.evaluate(() => [...document.querySelectorAll(".story.active .terminal .line")]
    .some((line) => line.textContent.trim() === "DONE")), "the page to draw the end", 5000);
  const elapsed = Date.now() - started;
  const follow = { busy: (await clock()) - busyBefore, elapsed, polls: elapsed / POLL_MS };

  await page.evaluate(() => { window.benchHook.holdAll = true; });
  await new Promise((resolve) => setTimeout(resolve, 2 * POLL_MS));
  const raw = await page.evaluate(() => window.benchHook.lastTerminal);
  const snapshot = JSON.parse(raw).terminal;
  if (snapshot.lines.length !== SNAPSHOT_LINES) throw new Error(`the snapshot has ${snapshot.lines.length} lines`);

  // The snapshot and a twin one line further on, in turn: a page may skip a snapshot it has drawn already.
  await page.evaluate(() => {
    const hook = window.benchHook;
    const twin = JSON.parse(hook.lastTerminal);
    twin.terminal.line_offset += 1;
    hook.turns = [hook.lastTerminal, JSON.stringify(twin)];
    hook.nextTurn = () => hook.turns[(hook.turn = (hook.turn ?? 0) + 1) % 2];
  });
  const draw = await perRepetition(page, clock, () => new Promise((resolve) => {
    const hook = window.benchHook;
    hook.socket.dispatchEvent(new MessageEvent("message", { data: hook.nextTurn() }));
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
  // Script and layout alone: the page reads the new height to restore the scroll position.
  const drawScript = await page.evaluate((repetitions) => {
    const hook = window.benchHook;
    const start = performance.now();
    for (let i = 0; i < repetitions; i += 1) {
      hook.socket.dispatchEvent(new MessageEvent("message", { data: hook.nextTurn() }));
    }
    return (performance.now() - start) / repetitions;
  }, REPETITIONS);
  const parse = await page.evaluate((repetitions) => {
    const text = window.benchHook.lastTerminal;
    const start = performance.now();
    let lines = 0;
    for (let i = 0; i < repetitions * 10; i += 1) lines += JSON.parse(text).terminal.lines.length;
    if (lines === 0) throw new Error("empty snapshot");
    return (performance.now() - start) / (repetitions * 10);
  }, REPETITIONS);
  await page.close();
  return { follow, draw, drawScript, parse, bytes: Buffer.byteLength(raw), firstLine: snapshot.line_offset };
}

async function measureXterm(browser, lines) {
  const page = await browser.context.newPage();
  await page.setContent(`<!doctype html><html><head><meta charset="utf-8"><style>${fs.readFileSync(
    xtermFile("css/xterm.css"), "utf8")} body{margin:0;background:#061019}</style></head><body><div id="terminal">` +
    "</div></body></html>");
  await page.addScriptTag({ content: fs.readFileSync(xtermFile("lib/xterm.js"), "utf8") });
  await page.evaluate(({ rows }) => {
    // The control page's font and colours; the DOM renderer is xterm.js's default.
    const terminal = new window.Terminal({
      cols: 120, rows, scrollback: 0, fontSize: 13, lineHeight: 1.35,
      fontFamily: 'Consolas, "SFMono-Regular", monospace', theme: { background: "#061019", foreground: "#e6eef7" },
    });
    terminal.open(document.getElementById("terminal"));
    window.benchTerminal = terminal;
  }, { rows: lines.length });
  const clock = await mainThreadClock(page);
  // The whole screen redrawn, as the control page redraws its terminal at every reply.
  const screen = `\x1b[H\x1b[2J${lines.join("\r\n")}`;
  const write = await perRepetition(page, clock, (data) => new Promise((resolve) => {
    window.benchTerminal.write(data, () => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  }), screen);
  const drawn = await page.evaluate(() => document.querySelectorAll(".xterm-rows > div").length);
  await page.close();
  if (drawn !== lines.length) throw new Error(`xterm.js drew ${drawn} rows`);
  return write;
}

const gateway = await GatewayServer.start();
const browser = await launchBrowser(PHONE);
try {
  const page = await measureControlPage(browser, gateway);
  // The same lines the snapshot holds: the last printed ones (the end mark and the prompt aside).
  const lines = Array.from({ length: SNAPSHOT_LINES }, (_, index) => colouredLine(PRINTED_LINES - SNAPSHOT_LINES + index));
  const xterm = await measureXterm(browser, lines);
  const ms = (value) => `${value.toFixed(2)} ms`;
  console.log(`snapshot: ${SNAPSHOT_LINES} lines from line ${page.firstLine}, ${page.bytes} bytes of JSON`);
  console.log(`JSON.parse of the snapshot (floor):      ${ms(page.parse)}`);
  console.log(`control page draw, main thread:          ${ms(page.draw)} (script and layout ${ms(page.drawScript)})`);
  console.log(`xterm.js write + DOM render, main thread: ${ms(xterm)}`);
  console.log(`control page / xterm.js:                 ${(page.draw / xterm).toFixed(2)} (goal <= 2)`);
  console.log(`following ${PRINTED_LINES} printed lines for ${(page.follow.elapsed / 1000).toFixed(1)} s: ` +
    `${ms(page.follow.busy / page.follow.polls)} main thread per ${POLL_MS} ms poll ` +
    `(${((100 * page.follow.busy) / page.follow.elapsed).toFixed(1)} % of the main thread)`);
} finally {
  await browser.close();
  await gateway.stop();
}
