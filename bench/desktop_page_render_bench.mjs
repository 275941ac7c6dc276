// What the desktop page costs its main thread with eight busy panes: eight `sh` sessions printing
// coloured lines without pause while the page polls at its 1600 ms tick, for 30 s. Prints the
// renderer's main-thread time per tick and as a share of one core (Chromium's own accounting), the
// longest task (the Long Tasks API reports those over 50 ms) and the WebSocket bytes received per
// second. Run through desktop_page_render_bench.sh.
import { DESKTOP, launchBrowser, until } from "../tests/web/support/browser.mjs";
import { GatewayServer } from "../tests/web/support/gateway_server.mjs";

const PANES = 8;
const MEASURE_MS = 30000;
const TICK_MS = 1600;
const ACCOUNT = { id: "bench", password: "bench", name: "Bench" };

const busyCommand = (pane) =>
  `i=0; while :; do printf '\\033[3%dm%06d\\033[0m pane ${pane} \\033[1mbusy\\033[0m output \\033[4%dm line \\033[0m %s\\n' ` +
  "$((i % 7 + 1)) $i $((i % 6 + 1)) 'compiled without errors'; i=$((i + 1)); done\r";

function watchLongTasks() {
  window.benchLongTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.benchLongTasks.push(entry.duration);
  }).observe({ type: "longtask" });
}

const gateway = await GatewayServer.start({ velmoraAccount: ACCOUNT, signedIn: true });
const browser = await launchBrowser(DESKTOP);
try {
  const sessions = [];
  for (let pane = 0; pane < PANES; pane += 1) sessions.push(await gateway.createShell(`busy ${pane}`));
  const page = await browser.context.newPage();
  await page.addInitScript(watchLongTasks);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Network.enable");
  let receivedBytes = 0;
  cdp.on("Network.webSocketFrameReceived", ({ response }) => { receivedBytes += Buffer.byteLength(response.payloadData); });
  await page.goto(gateway.url("/desktop"));
  await until(() => page.evaluate((count) => document.querySelectorAll(".card .terminal-row").length > 0 &&
    document.querySelectorAll(".card").length === count, PANES), "eight panes drawn");
  for (const [pane, session] of sessions.entries()) await gateway.type(session, busyCommand(pane));
  // Let the panes fill before the measured span.
  await new Promise((resolve) => setTimeout(resolve, 2 * TICK_MS));

  await cdp.send("Performance.enable");
  const taskTime = async () => (await cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "TaskDuration").value * 1000;
  await page.evaluate(() => { window.benchLongTasks.length = 0; });
  const bytesBefore = receivedBytes;
  const busyBefore = await taskTime();
  const started = Date.now();
  await new Promise((resolve) => setTimeout(resolve, MEASURE_MS));
  const busy = (await taskTime()) - busyBefore;
  const elapsed = Date.now() - started;
  const bytes = receivedBytes - bytesBefore;
  const longTasks = await page.evaluate(() => window.benchLongTasks);
  const drawn = await page.evaluate(() => document.querySelectorAll(".card .terminal-row").length);
  if (drawn === 0) throw new Error("the panes drew nothing");

  const ticks = elapsed / TICK_MS;
  const share = (100 * busy) / elapsed;
  const longest = longTasks.length > 0 ? `${Math.max(...longTasks).toFixed(1)} ms (${longTasks.length} tasks over 50 ms)` : "none over 50 ms";
  console.log(`${PANES} busy panes for ${(elapsed / 1000).toFixed(1)} s at the ${TICK_MS} ms tick (${ticks.toFixed(1)} ticks)`);
  console.log(`main thread per tick:  ${(busy / ticks).toFixed(1)} ms`);
  console.log(`main thread share:     ${share.toFixed(1)} % of one core (goal <= 25 %)`);
  console.log(`longest task:          ${longest} (goal: none over 50 ms)`);
  console.log(`received:              ${Math.round(bytes / (elapsed / 1000))} bytes/s over the WebSocket`);
  await page.close();
} finally {
  await browser.close();
  await gateway.stop();
}
