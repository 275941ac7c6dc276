// How soon the pages show output and typed keys, and what an idle page costs, measured in a real
// browser against the real gateway. The figures are reported (and kept in view_latency.txt among the
// artifacts); the assertions check only their order of magnitude, as a busy machine slows them all.
// The goals themselves are checked by bench/ws_watch_bench and by reading these figures.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, afterEach, describe, test } from "node:test";

import { artifactPath, DESKTOP, launchBrowser, PHONE, until } from "../support/browser.mjs";
import { GatewayClient } from "../support/gateway_client.mjs";
import { GatewayServer } from "../support/gateway_server.mjs";
import { desktopPaneRows, keyEchoes } from "../support/key_echo.mjs";
import { percentile } from "../support/percentile.mjs";

const ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Ada" };
// A millisecond stamp every 150 ms, each on a line of its own.
const STAMPS = "while :; do date +%s%3N; sleep 0.15; done\r";
// Stamps drawn per pane before the figures are taken: about six seconds of them.
const MEASURED_STAMPS = 40;
// Output without pause, beside the sessions measured.
const FLOOD = "yes 'flooding the terminal beside the one measured, line after line'\r";
const FLOODS = 4;
// Lines of 38 emoji, each two columns wide, printed without pause, then a stamp.
const EMOJI_FLOOD = "i=0; while [ $i -lt 4000 ]; do echo '" + "😀".repeat(38) + "'; i=$((i+1)); done; date +%s%3N\r";
// The same of characters a span each on the phone: families joined by ZWJ, flags, skin tones, letters with
// combining marks.
const CLUSTER_FLOOD = "i=0; while [ $i -lt 2000 ]; do echo '" +
  "\u{1f468}\u200d\u{1f469}\u200d\u{1f467}\u{1f1eb}\u{1f1f7}\u{1f44d}\u{1f3fd}e\u0301a\u0300\u0301".repeat(4) +
  "'; i=$((i+1)); done; date +%s%3N\r";

let gateway;
let browser;
let page;
const report = [];

function note(t, line) {
  report.push(line);
  t.diagnostic(line);
}

after(() => {
  fs.writeFileSync(artifactPath("view_latency.txt"), report.join("\n") + "\n");
});

afterEach(async () => {
  await page?.close();
  await browser?.close();
  await gateway?.stop();
  page = null;
  browser = null;
  gateway = null;
});

// Records, in the page, the time each new stamp line is first in the DOM among the rows
// (`rowSelector`) of each session's container (`containers`: session id -> selector), less the stamp:
// the output's way to the screen.
function installStampWatch({ rowSelector, containers }) {
  window.stampLatencies = {};
  const newest = {};
  const look = () => {
    const now = Date.now();
    for (const [sessionId, selector] of Object.entries(containers)) {
      const container = document.querySelector(selector);
      if (!container) continue;
      let top = newest[sessionId] ?? 0;
      for (const row of container.querySelectorAll(rowSelector)) {
        const text = row.textContent.replace(/\u00a0/g, " ").trim();
        if (!/^\d{13}$/.test(text)) continue;
        const stamp = Number(text);
        if (stamp > top) {
          if (newest[sessionId] !== undefined) (window.stampLatencies[sessionId] ??= []).push(now - stamp);
          top = stamp;
        }
      }
      newest[sessionId] = top;
    }
  };
  // The document is still empty when this runs.
  document.addEventListener("DOMContentLoaded", () => {
    new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
}

// The bytes the page receives while nothing changes: WebSocket messages (as text: at most what the
// wire carries) and HTTP bodies as encoded, from one of the page's state polls to the one `periods`
// polls later, so that the polls' answers count as often as they come. A poll is a request to
// `pollUrl` or a WebSocket message of type `pollMessage`.
// The whole view of the last `lines` lines that a watch is pushed first: its lines as runs, as the pages get
// them (a snapshot's reply writes them as cells, as older clients read them).
async function pushedView(gateway, sessionId, lines) {
  const watcher = await GatewayClient.open(gateway.url("/ws").replace(/^http/, "ws"));
  try {
    await watcher.request({ type: "watch", session_id: sessionId, start_line: null, line_count: lines });
    return (await watcher.next()).view;
  } finally {
    watcher.close();
  }
}

async function idleBytesPerSecond(cdpPage, { pollUrl, pollMessage, periods }) {
  const cdp = await cdpPage.context().newCDPSession(cdpPage);
  let bytes = 0;
  let start = 0;
  let end = 0;
  let polls = 0;
  const counting = () => start > 0 && end === 0;
  const polled = () => {
    if (start === 0) start = Date.now();
    else if (end === 0 && ++polls === periods) end = Date.now();
  };
  cdp.on("Network.webSocketFrameReceived", (event) => { if (counting()) bytes += event.response.payloadData.length; });
  cdp.on("Network.loadingFinished", (event) => { if (counting()) bytes += event.encodedDataLength; });
  cdp.on("Network.requestWillBeSent", (event) => { if (pollUrl && event.request.url.endsWith(pollUrl)) polled(); });
  cdp.on("Network.webSocketFrameSent", (event) => {
    if (pollMessage && JSON.parse(event.response.payloadData).type === pollMessage) polled();
  });
  await cdp.send("Network.enable");
  await until(() => end > 0, `${periods} state polls`, 60000);
  await cdp.detach();
  return bytes / ((end - start) / 1000);
}

// The stamps drawn so far per session, once every session in `sessions` has `count` of them.
function stampsDrawn(sessions, count) {
  return until(() => page.evaluate(({ ids, least }) => {
    const drawn = window.stampLatencies;
    return ids.every((id) => (drawn[id] ?? []).length >= least) && drawn;
  }, { ids: sessions, least: count }), `${count} stamps drawn`, 60000);
}

// The rows of the session's terminal, as text.
function rowTexts(session) {
  return page.evaluate((id) => [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-row`)]
    .map((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd()), session);
}

async function stopStamps(sessions) {
  for (const session of sessions) await gateway.type(session, "\x03");
}

// Sessions flooding with output beside the ones measured.
async function startFloods() {
  const floods = [];
  for (let flood = 0; flood < FLOODS; flood += 1) {
    const session = await gateway.createShell(`flood ${flood}`);
    await gateway.type(session, FLOOD);
    floods.push(session);
  }
  return floods;
}

// Stops the floods and waits for the last of their output.
async function stopFloods(floods) {
  for (const session of floods) await gateway.interrupt(session);
}

// The `watch` messages the page sends, as they go.
function recordWatches(cdpPage) {
  const watches = [];
  cdpPage.on("websocket", (socket) => socket.on("framesent", ({ payload }) => {
    const message = JSON.parse(payload);
    if (message.type === "watch") watches.push(message.session_id);
  }));
  return watches;
}

describe("pushed views", () => {
  test("the desktop page beside four floods: output of the active and another pane, a typed key's echo, an idle page", async (t) => {
    gateway = await GatewayServer.start({ velmoraAccount: ACCOUNT, signedIn: true });
    const floods = await startFloods();
    const other = await gateway.createShell("other");
    const active = await gateway.createShell("active");
    browser = await launchBrowser(DESKTOP);
    page = await browser.context.newPage();
    page.setDefaultTimeout(5000);
    const watches = recordWatches(page);
    await page.addInitScript(installStampWatch, { rowSelector: ".terminal-row", containers: {
      [active]: `.terminal[data-focus="${active}"]`, [other]: `.terminal[data-focus="${other}"]`,
    } });
    await page.goto(gateway.url("/desktop"));
    await until(async () => (await page.locator(".card").count()) === 2 + FLOODS, "every pane");
    await page.locator(`.card[data-session-id="${active}"] .card-head .label`).click();
    await until(async () => (await page.locator(".card.active").getAttribute("data-session-id")) === active, "the active pane");
    await until(() => page.evaluate((ids) => ids.every((id) => DesktopTerminalRecords.viewOf(id)), floods), "the floods drawn");

    // Nobody moves a view from here on: output alone asks for no lines.
    const watchesBefore = watches.length;
    await gateway.type(active, STAMPS);
    await gateway.type(other, STAMPS);
    const latencies = await stampsDrawn([active, other], MEASURED_STAMPS);
    const floodWatches = watches.slice(watchesBefore).filter((id) => floods.includes(id)).length;
    await stopStamps([active, other]);
    const activeMs = latencies[active] ?? [];
    const otherMs = latencies[other] ?? [];
    note(t, `desktop active pane beside ${FLOODS} floods: ${activeMs.length} stamps, median ${percentile(activeMs, 0.5)} ms, p90 ${percentile(activeMs, 0.9)} ms (goals 100, 250)`);
    note(t, `desktop other pane beside ${FLOODS} floods: ${otherMs.length} stamps, median ${percentile(otherMs, 0.5)} ms (goal 250)`);
    note(t, `desktop watches of the flooding panes while nobody scrolled: ${floodWatches} (goal 0)`);
    assert.equal(floodWatches, 0, "output drawn under a reader asks for no lines");
    assert.ok(activeMs.length >= 10 && otherMs.length >= 10, "stamps were drawn");
    assert.ok(percentile(activeMs, 0.5) < 1000, "the active pane within a second");
    assert.ok(percentile(otherMs, 0.5) < 1000, "the other pane within a second");

    // A typed letter's echo, in a pane whose screen and history are cleared first.
    await gateway.type(active, "printf '\\033[H\\033[2J\\033[3J'\r");
    await until(async () => !(await rowTexts(active)).some((text) => /\d{13}|printf/.test(text)), "the pane cleared");
    const echoes = await keyEchoes(page, desktopPaneRows(active), 15);
    note(t, `desktop key echo beside ${FLOODS} floods: median ${Math.round(percentile(echoes, 0.5))} ms, p90 ${Math.round(percentile(echoes, 0.9))} ms over ${echoes.length} keys (goals 50, 80)`);
    assert.ok(percentile(echoes, 0.5) < 1000, "the echo within a second");
    await gateway.type(active, "\x15");
    await until(async () => !(await rowTexts(active)).some((text) => text.endsWith("x")), "the typed line erased");
    await stopFloods(floods);

    const idle = await idleBytesPerSecond(page, { pollUrl: "/api/desktop/state", periods: 1 });
    note(t, `desktop idle, two panes: ${(idle / 1024).toFixed(2)} KiB/s (goal 4)`);
    assert.ok(idle < 40 * 1024, "an idle page costs far less than a poll of every pane");
  });

  test("the phone page beside four floods: output of the session shown, the last screen of a flood of emoji, an idle page", async (t) => {
    gateway = await GatewayServer.start();
    const floods = await startFloods();
    const session = await gateway.createShell("stamps");
    browser = await launchBrowser(PHONE);
    page = await browser.context.newPage();
    page.setDefaultTimeout(5000);
    await page.addInitScript(installStampWatch, { rowSelector: ".line", containers: { [session]: ".story.active .terminal" } });
    await page.goto(gateway.url("/"));
    await until(() => page.locator("#socketState").textContent().then((text) => text === "已连接"), "connection");

    await gateway.type(session, STAMPS);
    const latencies = (await stampsDrawn([session], MEASURED_STAMPS))[session];
    await stopStamps([session]);
    note(t, `phone beside ${FLOODS} floods: ${latencies.length} stamps, median ${percentile(latencies, 0.5)} ms (goal 150)`);
    assert.ok(latencies.length >= 10, "stamps were drawn");
    assert.ok(percentile(latencies, 0.5) < 1000, "the phone within a second");
    await until(async () => (await page.locator(".story.active .terminal .line").allTextContents())
      .some((text) => /\^C/.test(text)), "the loop stopped");
    await stopFloods(floods);

    // A flood of emoji, then a stamp: the last screen is drawn at once, not after the ones before it.
    const stampsBefore = latencies.length;
    await gateway.type(session, EMOJI_FLOOD);
    const lastScreen = await until(() => page.evaluate(({ id, count }) => {
      const drawn = window.stampLatencies[id] ?? [];
      return drawn.length > count && drawn[drawn.length - 1];
    }, { id: session, count: stampsBefore }), "the stamp after the emoji", 60000);
    note(t, `phone, the last screen after a flood of emoji: ${lastScreen} ms after it was printed`);
    assert.ok(lastScreen < 5000, "the last screen within seconds");

    // What a whole view of 160 lines of emoji costs on the wire, and the phone to draw.
    const whole = await pushedView(gateway, session, 160);
    const viewBytes = Buffer.byteLength(JSON.stringify(whole));
    const textBytes = Buffer.byteLength(whole.plain_text);
    note(t, `a view of ${whole.lines.length} lines of emoji: ${viewBytes} bytes, its text ${textBytes} bytes (goal at most about twice the text and its runs)`);
    assert.ok(viewBytes < 4 * textBytes, "a view costs about its text");
    // The median of a few draws: one draw alone is at the mercy of whatever else the machine runs.
    const drawMs = percentile(await page.evaluate((view) => {
      const terminal = document.querySelector(".story.active .terminal");
      const draws = [];
      for (let draw = 0; draw < 5; draw += 1) {
        const started = performance.now();
        terminal.innerHTML = ControlTerminalHtml.renderTerminalHtml(TerminalLineRuns.withCells(view), ControlCharacterWidths.advance);
        terminal.lastElementChild.getBoundingClientRect();
        draws.push(performance.now() - started);
      }
      return draws;
    }, whole), 0.5);
    note(t, `phone, a whole view of ${whole.lines.length} lines of emoji drawn in ${Math.round(drawMs)} ms (goal 50)`);
    assert.ok(drawMs < 500, "a whole view drawn well within a second");
    const clustersBefore = await page.evaluate((id) => (window.stampLatencies[id] ?? []).length, session);
    await gateway.type(session, CLUSTER_FLOOD);
    const lastClusterScreen = await until(() => page.evaluate(({ id, count }) => {
      const drawn = window.stampLatencies[id] ?? [];
      return drawn.length > count && drawn[drawn.length - 1];
    }, { id: session, count: clustersBefore }), "the stamp after the joined emoji, flags and combining marks", 60000);
    note(t, `phone, the last screen after a flood of joined emoji, flags and combining marks: ${lastClusterScreen} ms after it was printed (goal 250)`);
    const clusters = await pushedView(gateway, session, 160);
    note(t, `a view of ${clusters.lines.length} lines of joined emoji, flags and combining marks: ${Buffer.byteLength(JSON.stringify(clusters))} bytes, its text ${Buffer.byteLength(clusters.plain_text)} bytes`);
    const idle = await idleBytesPerSecond(page, { pollMessage: "workspace", periods: 3 });
    note(t, `phone idle: ${(idle / 1024).toFixed(2)} KiB/s (goal 2)`);
    assert.ok(idle < 20 * 1024, "an idle page costs far less than a poll of its screen");
  });
});
