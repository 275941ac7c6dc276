// The program as `make run` starts it, for the tests of tests/pages/web/program: the programs run.sh
// names, a port, a fresh user's environment, and the end of everything a run started.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";

import { until } from "./browser.mjs";

export function required(name) {
  const value = process.env[`BROVANTHE_${name}`];
  if (!value) throw new Error(`BROVANTHE_${name} is not set (run the tests through run.sh)`);
  return value;
}

export async function freeLoopbackPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Processes whose working folder lies in `folder`: the program, its stand-ins and its sessions all
// run in the scratch folder, whichever process group they joined.
export function processesIn(folder) {
  return fs.readdirSync("/proc").filter((entry) => /^\d+$/.test(entry)).filter((pid) => {
    try {
      const cwd = fs.readlinkSync(`/proc/${pid}/cwd`);
      return cwd === folder || cwd.startsWith(folder + path.sep);
    } catch {
      return false;  // gone, or not ours to read
    }
  });
}

// The whole group, then whatever left it (sessions start groups of their own) but still runs in the
// scratch folder.
export function endEverything(run, home) {
  const kill = (pid) => { try { process.kill(pid, "SIGKILL"); } catch { /* already gone */ } };
  kill(-run.pid);
  for (const pid of processesIn(home)) kill(Number(pid));
  run.stdout.destroy();
  run.stderr.destroy();
}

// A fresh user: scratch home and data folders, agent.toml on a free port, no display, neither online
// service set, so the stand-ins start.
export function freshEnvironment(home) {
  const env = { ...process.env, HOME: home, APPDATA: path.join(home, "data"), NO_COLOR: "1", VELMORA_LOCALE: "zh" };
  for (const name of ["DISPLAY", "WAYLAND_DISPLAY", "VELMORA_API_BASE", "PALLASTRO_API_BASE"]) delete env[name];
  return env;
}

// The program under the stand-ins' script, in a process group of its own (a failed test ends the
// wrapper, the program and the stand-ins together, and none is left holding the output pipes open),
// once it serves. Gives the process, its exit, and what it printed.
export async function startWithStandIns(t, home, env) {
  const run = spawn(required("WITH_STAND_INS"), [required("PROGRAM"), required("SERVICES")],
    { cwd: home, env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  const started = { run, output: "", errors: "" };
  started.exited = new Promise((resolve) => run.once("exit", (code, signal) => resolve(code ?? signal)));
  run.stdout.on("data", (chunk) => { started.output += chunk; });
  run.stderr.on("data", (chunk) => { started.errors += chunk; });
  t.after(() => endEverything(run, home));
  await until(() => started.output.includes("Stop with Ctrl+C.") || run.exitCode !== null, "the program to serve", 60000);
  return started;
}

// Signs in to the game platform's stand-in through the desktop page's login dialog, which any
// password passes, and waits for the workspace behind it.
export async function signInThroughPage(page) {
  await page.locator("#velmoraLoginModal.open").waitFor();
  await page.fill("#velmoraUserId", "anyone");
  await page.fill("#velmoraPassword", "anything");
  await page.click("#velmoraLogin");
  await page.locator(".app").waitFor({ state: "visible" });
}
