// The program started as `make run` starts it on a fresh machine, without a display: the stand-in
// online services and the stand-in game agent (scripts/with-stand-ins), driven through the desktop
// page in a browser tab as a user would.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { artifactPath, collectProblems, DESKTOP, launchBrowser, until } from "../support/browser.mjs";
import { endEverything, freeLoopbackPort, freshEnvironment, processesIn, required } from "../support/program_run.mjs";

test("make run's stand-ins: sign in through the page, create a game, the stand-in agent's pane", async (t) => {
  const home = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), "brovanthe-make-run-")));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const port = await freeLoopbackPort();
  fs.writeFileSync(path.join(home, "agent.toml"), `[gateway]\nlisten = "127.0.0.1:${port}"\n\n[relay]\nenabled = false\n`);

  // A process group of its own: a failed test ends the wrapper, the program and the stand-ins
  // together, and none is left holding this test's output pipes open.
  const run = spawn(required("WITH_STAND_INS"), [required("PROGRAM"), required("SERVICES")],
    { cwd: home, env: freshEnvironment(home), stdio: ["ignore", "pipe", "pipe"], detached: true });
  const exited = new Promise((resolve) => run.once("exit", (code, signal) => resolve(code ?? signal)));
  let output = "";
  let errors = "";
  run.stdout.on("data", (chunk) => { output += chunk; });
  run.stderr.on("data", (chunk) => { errors += chunk; });
  t.after(() => endEverything(run, home));
  await until(() => output.includes("Stop with Ctrl+C.") || run.exitCode !== null, "the program to serve", 60000);
  assert.match(output, /run: PALLASTRO_API_BASE=http:\/\/127\.0\.0\.1:\d+ is a local stand-in/, errors);
  assert.match(output, /run: VELMORA_API_BASE=http:\/\/127\.0\.0\.1:\d+ is a local stand-in/, errors);
  assert.match(output, /stand-in quenderly/);

  const browser = await launchBrowser(DESKTOP);
  t.after(() => browser.close());
  const page = await browser.context.newPage();
  page.setDefaultTimeout(15000);
  const problems = collectProblems(page);
  await page.goto(`http://127.0.0.1:${port}/desktop`);

  await page.locator("#velmoraLoginModal.open").waitFor();
  await page.fill("#velmoraUserId", "anyone");
  await page.fill("#velmoraPassword", "anything");
  await page.click("#velmoraLogin");
  await page.locator(".app").waitFor({ state: "visible" });

  await page.click("#targetMenuButton");
  await page.fill("#velmoraGameEnglishName", "Tetra");
  await page.click("#velmoraCreate");
  const created = `已创建：${path.join(home, "data", "brovanthe", "velmora-games", "tetra")}`;
  await until(async () => (await page.locator("#velmoraStatus").textContent()) === created, created, 30000);

  // The agent's pane is live: it shows the stand-in's greeting and echoes a typed line.
  await page.mouse.click(5, 5);
  const row = (text) => page.locator(".terminal .terminal-row", { hasText: text });
  await row("quenderly stand-in: not the real game agent").waitFor({ timeout: 30000 });
  await row("quenderly stand-in: not the real game agent").click();
  await page.keyboard.type("hello tetra");
  await page.keyboard.press("Enter");
  await row("quenderly stand-in read: hello tetra").waitFor({ timeout: 30000 });
  await page.screenshot({ path: artifactPath("make-run-stand-ins.png") });
  assert.deepEqual(problems, []);

  run.kill("SIGTERM");
  assert.equal(await exited, 0, errors);
  assert.deepEqual(processesIn(home), [], "nothing of the program is left running");
});
