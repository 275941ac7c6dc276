// The program as `make run` starts it, for the tests of tests/pages/web/program: the programs run.sh
// names, a port, a fresh user's environment, and the end of everything a run started.
import fs from "node:fs";
import net from "node:net";
import path from "node:path";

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
