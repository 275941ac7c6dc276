// The program started as `make run` starts it on a fresh machine, without a display: the stand-in
// online services and the stand-in game agent (scripts/with-stand-ins), driven through the desktop
// page in a browser tab as a user would.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { artifactPath, collectProblems, DESKTOP, launchBrowser, until } from "../support/browser.mjs";
import { freeLoopbackPort, freshEnvironment, processesIn, signInThroughPage, startWithStandIns } from "../support/program_run.mjs";

test("make run's stand-ins: sign in through the page, create a game, the stand-in agent's pane", async (t) => {
  const home = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), "brovanthe-make-run-")));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const port = await freeLoopbackPort();
  fs.writeFileSync(path.join(home, "agent.toml"), `[gateway]\nlisten = "127.0.0.1:${port}"\n\n[relay]\nenabled = false\n`);

  const program = await startWithStandIns(t, home, freshEnvironment(home));
  assert.match(program.output, /run: PALLASTRO_API_BASE=http:\/\/127\.0\.0\.1:\d+ is a local stand-in/, program.errors);
  assert.match(program.output, /run: VELMORA_API_BASE=http:\/\/127\.0\.0\.1:\d+ is a local stand-in/, program.errors);
  assert.match(program.output, /stand-in quenderly/);

  const browser = await launchBrowser(DESKTOP);
  t.after(() => browser.close());
  const page = await browser.context.newPage();
  page.setDefaultTimeout(15000);
  const problems = collectProblems(page);
  await page.goto(`http://127.0.0.1:${port}/desktop`);

  await signInThroughPage(page);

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

  program.run.kill("SIGTERM");
  assert.equal(await program.exited, 0, program.errors);
  assert.deepEqual(processesIn(home), [], "nothing of the program is left running");
});
