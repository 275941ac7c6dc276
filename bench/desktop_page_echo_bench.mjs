// How soon a key typed into the desktop page shows in its pane, alone and beside seven panes flooding
// with output, in the same run: eight `sh` sessions in a page of the desktop window's size, the active
// one a shell at its prompt. Alone it is held against a minimal web terminal in the same browser
// (web_terminal_reference.mjs: xterm.js, bytes forwarded to `sh` in a pty). Each key is timed in the
// page from its keydown to its echo drawn (tests/pages/web/support/key_echo.mjs). Prints the median and
// the 90th percentile of each.
// Run through page_bench.sh desktop_page_echo_bench [GATEWAY_SERVER].
import { DESKTOP, launchBrowser, until } from "../tests/pages/web/support/browser.mjs";
import { GatewayServer } from "../tests/pages/web/support/gateway_server.mjs";
import { desktopPaneRows, keyEchoes } from "../tests/pages/web/support/key_echo.mjs";
import { percentile } from "../tests/pages/web/support/percentile.mjs";
import { REFERENCE_ROWS, WebTerminalReference } from "./web_terminal_reference.mjs";

const FLOODS = 7;
const FLOOD = "yes 'flooding the terminal beside the one measured, line after line'\r";
// Keys timed in each case, typed as lines short of the narrowest pane's width.
const KEYS = 60;
const LINE_KEYS = 15;
const ACCOUNT = { id: "bench", password: "bench", name: "Bench" };

const rowTexts = (page, session) => page.evaluate((id) => [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-row`)]
  .map((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd()), session);

const referenceRowTexts = (page) => page.evaluate(() => [...document.querySelectorAll(".xterm-rows > div")]
  .map((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd()));

// The echoes of KEYS keys typed into a terminal ({rows, texts(), erase()}), each line erased after it.
async function echoes(page, terminal) {
  const all = [];
  while (all.length < KEYS) {
    all.push(...await keyEchoes(page, terminal.rows, LINE_KEYS));
    await terminal.erase();
    await until(async () => !(await terminal.texts()).some((text) => text.endsWith("x")), "the typed line erased", 60000);
  }
  return all;
}

// The echoes of the reference web terminal, alone in a page of the same browser.
async function referenceEchoes(browser) {
  const reference = await WebTerminalReference.start();
  const page = await browser.context.newPage();
  try {
    await page.goto(reference.url());
    await until(async () => (await referenceRowTexts(page)).some((text) => /^[$#]$/.test(text)), "the reference's prompt", 60000);
    return await echoes(page, { rows: REFERENCE_ROWS, texts: () => referenceRowTexts(page), erase: () => reference.type("\x15") });
  } finally {
    await page.close();
    await reference.stop();
  }
}

function report(what, samples) {
  console.log(`${what}: median ${Math.round(percentile(samples, 0.5))} ms, p90 ${Math.round(percentile(samples, 0.9))} ms, ` +
    `max ${Math.round(Math.max(...samples))} ms over ${samples.length} keys`);
}

const gateway = await GatewayServer.start({ velmoraAccount: ACCOUNT, signedIn: true });
const browser = await launchBrowser(DESKTOP);
try {
  const floods = [];
  for (let flood = 0; flood < FLOODS; flood += 1) floods.push(await gateway.createShell(`flood ${flood}`));
  const active = await gateway.createShell("active");
  const page = await browser.context.newPage();
  await page.goto(gateway.url("/desktop"));
  await until(async () => (await page.locator(".card").count()) === 1 + FLOODS, "every pane", 60000);
  await page.locator(`.card[data-session-id="${active}"] .card-head .label`).click();
  await until(async () => (await page.locator(".card.active").getAttribute("data-session-id")) === active, "the active pane");
  await until(() => page.evaluate((id) => DesktopTerminalRecords.viewOf(id), active), "the active pane drawn", 60000);

  const activePane = { rows: desktopPaneRows(active), texts: () => rowTexts(page, active), erase: () => gateway.type(active, "\x15") };
  const alone = await echoes(page, activePane);
  const reference = await referenceEchoes(browser);
  for (const session of floods) await gateway.type(session, FLOOD);
  await until(() => page.evaluate((ids) => ids.every((id) => [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-row`)]
    .some((row) => row.textContent.includes("flooding the terminal"))), floods), "the floods drawn", 60000);
  const beside = await echoes(page, activePane);

  report("desktop key echo alone", alone);
  report("web terminal reference alone", reference);
  console.log(`desktop alone / reference, medians: ${(percentile(alone, 0.5) / percentile(reference, 0.5)).toFixed(2)} (goal <= 1)`);
  report(`desktop key echo beside ${FLOODS} floods`, beside);
  console.log("goal beside the floods: median <= 50 ms, p90 <= 80 ms");
  await page.close();
} finally {
  await browser.close();
  await gateway.stop();
}
