// The program with an account service that takes every call and does not answer: its game-agent
// windows and a game created through the page arrive long after the page started (the program's own
// limit on the call), while the user already types in a shell's pane. Neither the late windows, nor
// the created game, nor the full screen the page saved for one of them may take the rest of the line.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { test } from "node:test";

import { collectProblems, DESKTOP, launchBrowser, until } from "../support/browser.mjs";
import { FrameRecorder } from "../support/frame_recorder.mjs";
import { freeLoopbackPort, freshEnvironment, processesIn, required, signInThroughPage, startWithStandIns } from "../support/program_run.mjs";

// The account stand-in holding every reply far longer than the program waits.
async function stalledAccountService(t) {
  const service = spawn(required("ACCOUNT_SERVICE"), ["0"],
    { env: { ...process.env, FAKE_ACCOUNT_REPLY_DELAY_MS: "600000" }, stdio: ["ignore", "pipe", "inherit"] });
  t.after(() => service.kill("SIGTERM"));
  const lines = readline.createInterface({ input: service.stdout });
  return new Promise((resolve, reject) => {
    lines.on("line", (line) => {
      const address = /set PALLASTRO_API_BASE=(\S+)/.exec(line);
      if (address) resolve(address[1]);
    });
    service.once("exit", (code) => reject(new Error(`the account stand-in ended (${code})`)));
  });
}

// The last run's layout: a shell's window, then a game agent's.
function saveLayout(home, shellFolder, gameFolder) {
  const entries = [["shell", shellFolder], ["quenderly", gameFolder]].map(([target, folder]) => ({
    id: `${target}:${folder}`,
    text: `[[path_history]]\nentry_id = "${target}:${folder}"\npath = "${folder}"\nlast_access_epoch_secs = 5\n` +
      `last_target = "${target}"\nresume_session_id = ""\n\n`,
  }));
  const state = path.join(home, "data", "brovanthe", "desktop-state.toml");
  fs.mkdirSync(path.dirname(state), { recursive: true });
  fs.writeFileSync(state, entries.map((entry) => entry.text).join("") +
    `[workspace]\nentry_ids = [${entries.map((entry) => `"${entry.id}"`).join(", ")}]\nactive_entry_id = ""\n`);
  return entries.map((entry) => entry.id);
}

test("a stalled account service: late windows, a late game and a saved full screen take no keys typed meanwhile", async (t) => {
  const home = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), "brovanthe-stalled-account-")));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const port = await freeLoopbackPort();
  fs.writeFileSync(path.join(home, "agent.toml"), `[gateway]\nlisten = "127.0.0.1:${port}"\n\n[relay]\nenabled = false\n`);
  const shellFolder = path.join(home, "work");
  const gameFolder = path.join(home, "game");
  for (const folder of [shellFolder, gameFolder]) fs.mkdirSync(folder);
  const [, gameEntry] = saveLayout(home, shellFolder, gameFolder);

  const env = { ...freshEnvironment(home), PALLASTRO_API_BASE: await stalledAccountService(t) };
  const program = await startWithStandIns(t, home, env);

  const browser = await launchBrowser(DESKTOP);
  t.after(() => browser.close());
  const page = await browser.context.newPage();
  page.setDefaultTimeout(15000);
  const frames = await FrameRecorder.install(page);
  // The page's last visit showed the game agent's window alone.
  await page.addInitScript((entry) => window.localStorage.setItem("desktop-ui-state",
    JSON.stringify({ fullscreen_history_entry_id: entry })), gameEntry);
  const problems = collectProblems(page);
  await page.goto(`http://127.0.0.1:${port}/desktop`);
  await signInThroughPage(page);

  // The shell's window is back; the game agent's waits for its account call.
  const cards = page.locator(".card");
  await until(async () => (await cards.count()) === 1, "the shell's pane");
  const shell = await cards.first().getAttribute("data-session-id");

  // A game asked for: its reply waits for the same account call.
  await page.click("#targetMenuButton");
  await page.fill("#velmoraGameEnglishName", "Tetra");
  await page.click("#velmoraCreate");
  await page.click("#velmoraClose");

  await cards.first().locator(".card-head .label").click();
  await until(() => page.evaluate(() => document.activeElement && document.activeElement.id === "sink"), "the keys in the pane");
  await frames.forget();
  await page.keyboard.type("touch half-");
  await until(async () => (await frames.inputs()) === "touch half-", "the first half typed");

  // The program gives up on the account call: the game agent's window and the created game arrive.
  await until(async () => (await page.evaluate(() => DesktopFrame.workspaceWindows().length)) === 3,
    "the late windows", 90000);
  await until(async () => (await page.locator("#velmoraStatus").textContent()) !== "正在创建游戏...", "the created game's reply", 30000);
  await page.keyboard.type("line");
  await page.keyboard.press("Enter");
  await until(() => fs.existsSync(path.join(shellFolder, "half-line")), "the line run in the shell");
  const aimedElsewhere = (await frames.sent("input")).filter((message) => message.session_id !== shell);
  assert.deepEqual(aimedElsewhere, [], "keys sent to another session");
  assert.equal(await cards.count(), 3, "every pane shown");
  assert.deepEqual(problems, []);

  program.run.kill("SIGTERM");
  assert.equal(await program.exited, 0, program.errors);
  assert.deepEqual(processesIn(home), [], "nothing of the program is left running");
});
