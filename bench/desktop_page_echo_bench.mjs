// How soon a key typed into the desktop page shows in its pane, alone and beside seven panes flooding
// with output, in the same run: eight `sh` sessions in a page of the desktop window's size, the active
// one a shell at its prompt. Each key is timed in the page from its keydown to its echo drawn
// (tests/pages/web/support/key_echo.mjs). Prints the median and the 90th percentile of each.
// Run through page_bench.sh desktop_page_echo_bench [GATEWAY_SERVER].
import { DESKTOP, launchBrowser, until } from "../tests/pages/web/support/browser.mjs";
import { GatewayServer } from "../tests/pages/web/support/gateway_server.mjs";
import { keyEchoes } from "../tests/pages/web/support/key_echo.mjs";
import { percentile } from "../tests/pages/web/support/percentile.mjs";

const FLOODS = 7;
const FLOOD = "yes 'flooding the terminal beside the one measured, line after line'\r";
// Keys timed in each case, typed as lines short of the narrowest pane's width.
const KEYS = 60;
const LINE_KEYS = 15;
const ACCOUNT = { id: "bench", password: "bench", name: "Bench" };

const rowTexts = (page, session) => page.evaluate((id) => [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-row`)]
  .map((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd()), session);

// The echoes of KEYS keys typed into the active pane, each line erased after it.
async function echoes(page, gateway, session) {
  const all = [];
  while (all.length < KEYS) {
    all.push(...await keyEchoes(page, session, LINE_KEYS));
    await gateway.type(session, "\x15");
    await until(async () => !(await rowTexts(page, session)).some((text) => text.endsWith("x")), "the typed line erased", 60000);
  }
  return all;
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

  const alone = await echoes(page, gateway, active);
  for (const session of floods) await gateway.type(session, FLOOD);
  await until(() => page.evaluate((ids) => ids.every((id) => [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-row`)]
    .some((row) => row.textContent.includes("flooding the terminal"))), floods), "the floods drawn", 60000);
  const beside = await echoes(page, gateway, active);

  report("desktop key echo alone", alone);
  report(`desktop key echo beside ${FLOODS} floods`, beside);
  console.log("goal beside the floods: median <= 50 ms, p90 <= 80 ms");
  await page.close();
} finally {
  await browser.close();
  await gateway.stop();
}
