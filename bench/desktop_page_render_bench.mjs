// What the desktop page costs its main thread with eight busy panes: eight `sh` sessions printing
// coloured lines without pause while the page polls at its 1600 ms tick, for 30 s. From a Chromium trace
// of the page's renderer main thread: its time per tick and as a share of one core, and the longest
// task, each as wall time and as the thread's own CPU time (on a busy machine a task also waits for a
// core); and the WebSocket bytes received per second.
// Run through page_bench.sh desktop_page_render_bench.
import { DESKTOP, launchBrowser, until } from "../tests/pages/web/support/browser.mjs";
import { GatewayServer } from "../tests/pages/web/support/gateway_server.mjs";

const PANES = 8;
const MEASURE_MS = 30000;
const TICK_MS = 1600;
const ACCOUNT = { id: "bench", password: "bench", name: "Bench" };

// The printing shells run at the lowest priority: eight of them keep eight cores busy, and the figures
// are to measure the page, not the browser waiting for a core.
const busyCommand = (pane) =>
  `renice -n 19 $$ >/dev/null; i=0; while :; do printf '\\033[3%dm%06d\\033[0m pane ${pane} \\033[1mbusy\\033[0m output \\033[4%dm line \\033[0m %s\\n' ` +
  "$((i % 7 + 1)) $i $((i % 6 + 1)) 'compiled without errors'; i=$((i + 1)); done\r";

// Top-level tasks of the page's renderer main thread (the busiest one) in a trace: [{wall, cpu}] in ms.
function mainThreadTasks(events) {
  const mains = events.filter((event) => event.ph === "M" && event.name === "thread_name" && event.args.name === "CrRendererMain");
  const tasksOf = (main) => events.filter((event) => event.pid === main.pid && event.tid === main.tid &&
    event.ph === "X" && event.name === "RunTask");
  const busiest = mains.map(tasksOf).sort((a, b) => b.length - a.length)[0];
  if (!busiest) throw new Error("no renderer main thread in the trace");
  return busiest.map((event) => ({ wall: event.dur / 1000, cpu: (event.tdur ?? event.dur) / 1000 }));
}

async function traceFor(cdp, ms) {
  const events = [];
  cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.start", {
    categories: "devtools.timeline,disabled-by-default-devtools.timeline", transferMode: "ReportEvents",
  });
  const started = Date.now();
  await new Promise((resolve) => setTimeout(resolve, ms));
  const span = Date.now() - started;
  await cdp.send("Tracing.end");
  await complete;
  return { events, span };
}

const gateway = await GatewayServer.start({ velmoraAccount: ACCOUNT, signedIn: true });
const browser = await launchBrowser(DESKTOP);
try {
  const sessions = [];
  for (let pane = 0; pane < PANES; pane += 1) sessions.push(await gateway.createShell(`busy ${pane}`));
  const page = await browser.context.newPage();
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

  const bytesBefore = receivedBytes;
  const { events, span: elapsed } = await traceFor(cdp, MEASURE_MS);
  const bytes = receivedBytes - bytesBefore;
  const tasks = mainThreadTasks(events);
  const drawn = await page.evaluate(() => document.querySelectorAll(".card .terminal-row").length);
  if (drawn === 0) throw new Error("the panes drew nothing");

  const ticks = elapsed / TICK_MS;
  const sum = (key) => tasks.reduce((total, task) => total + task[key], 0);
  const longest = (key) => Math.max(...tasks.map((task) => task[key]));
  const over50 = (key) => tasks.filter((task) => task[key] > 50).length;
  const ms = (value) => `${value.toFixed(1)} ms`;
  console.log(`${PANES} busy panes for ${(elapsed / 1000).toFixed(1)} s at the ${TICK_MS} ms tick (${ticks.toFixed(1)} ticks), ` +
    `${tasks.length} main-thread tasks`);
  console.log(`main thread per tick:  ${ms(sum("cpu") / ticks)} CPU, ${ms(sum("wall") / ticks)} wall`);
  console.log(`main thread share:     ${((100 * sum("cpu")) / elapsed).toFixed(1)} % of one core in CPU, ` +
    `${((100 * sum("wall")) / elapsed).toFixed(1)} % in wall time (goal <= 25 %)`);
  console.log(`longest task:          ${ms(longest("cpu"))} CPU (${over50("cpu")} over 50 ms), ` +
    `${ms(longest("wall"))} wall (${over50("wall")} over 50 ms) (goal: none over 50 ms)`);
  console.log(`received:              ${Math.round(bytes / (elapsed / 1000))} bytes/s over the WebSocket`);
  await page.close();
} finally {
  await browser.close();
  await gateway.stop();
}
