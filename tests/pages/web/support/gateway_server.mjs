// The real gateway (the gateway_test_server program) started and stopped by a test, with `sh`
// sessions made through its own /ws, as a phone or the desktop would make them.
import { spawn } from "node:child_process";
import os from "node:os";
import readline from "node:readline";

import { until } from "./browser.mjs";
import { GatewayClient } from "./gateway_client.mjs";

// The page and the tests use one host name throughout: the gateway admits its own origin only.
const HOST = "127.0.0.1";

function serverProgram() {
  const program = process.env.BROVANTHE_GATEWAY_SERVER;
  if (!program) throw new Error("BROVANTHE_GATEWAY_SERVER is not set (run the tests through run.sh)");
  return program;
}

export class GatewayServer {
  // Starts a gateway on `port` (0: one the system picks) and waits until it listens. `velmoraAccount`
  // ({id, password, name}) gives the fake desktop a game platform account, `signedIn` signs it in;
  // `locale` is the desktop page's.
  static async start({ port = 0, fakeDesktop = false, velmoraAccount = null, signedIn = false, locale = "zh" } = {}) {
    const args = ["--port", String(port)];
    if (fakeDesktop) args.push("--fake-desktop");
    if (velmoraAccount) args.push("--velmora-account", velmoraAccount.id, velmoraAccount.password, velmoraAccount.name);
    if (signedIn) args.push("--signed-in");
    // The sessions' shells start in the server's folder: a scratch one, not the source tree. The
    // desktop page's texts are those of the chosen locale, whatever the caller's environment says.
    const env = { ...process.env, VELMORA_LOCALE: locale };
    const child = spawn(serverProgram(), args, { cwd: os.tmpdir(), env, stdio: ["pipe", "pipe", "inherit"] });
    const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
    const lines = readline.createInterface({ input: child.stdout });
    const scripted = [];
    const bound = await new Promise((resolve, reject) => {
      lines.on("line", (line) => {
        // The port comes first; then the answers to script lines, in order, within the gateway's log.
        if (/^\d+$/.test(line)) resolve(Number(line));
        else if (line === "desktop scripted") scripted.shift()?.resolve();
        else if (line.startsWith("desktop script refused: ")) scripted.shift()?.reject(new Error(line));
        else process.stderr.write(`gateway: ${line}\n`);
      });
      exited.then(({ code, signal }) => reject(new Error(`the gateway ended before listening (${code ?? signal})`)));
      child.once("error", reject);
    });
    return new GatewayServer(child, exited, bound, scripted);
  }

  constructor(child, exited, port, scripted) {
    this.child = child;
    this.exited = exited;
    this.port = port;
    this.scripted = scripted;
    this.control = null;
    this.stopped = null;
  }

  url(path = "/") {
    return `http://${HOST}:${this.port}${path}`;
  }

  // Sends one message over the tests' own /ws connection and gives its reply.
  async request(message) {
    this.control ??= await GatewayClient.open(`ws://${HOST}:${this.port}/ws`);
    return this.control.request(message);
  }

  // A new `sh` session (in `cwd`, else the server's folder), which becomes the workspace's active one;
  // gives its id once the shell is ready for input.
  async createShell(title, cwd) {
    const reply = await this.request({ type: "create_session", target: "shell", title, ...(cwd ? { cwd } : {}) });
    if (reply.type !== "workspace") throw new Error(`create_session answered ${JSON.stringify(reply)}`);
    const session = reply.workspace.active_session_id;
    await this.prompted(session);
    return session;
  }

  // Waits for a new shell's first output, its prompt. A command typed before it is echoed first, and
  // its output then shares the prompt's line. A new process on a loaded machine (a server just started,
  // builds beside the tests) can take far longer than a page's drawing: the limit only guards a hang.
  async prompted(sessionId) {
    await until(async () => {
      const reply = await this.request({ type: "snapshot", session_id: sessionId, line_count: 32 });
      return /\S/.test(reply.terminal.plain_text);
    }, "the shell's prompt", 60000);
  }

  // Waits for a line of the session's screen to read `line`.
  async shows(sessionId, line) {
    await this.#showsLineThat(sessionId, (text) => text === line, `the line "${line}" in the session`);
  }

  // Interrupts the session's program (a flood, say) and waits until its shell has run a command typed
  // after it: the interrupt's own "^C" may land before the program's last output, so it proves nothing.
  // The command is echoed as typed, maybe before the shell's prompt, which its output then follows on
  // the same line: the output is told apart by the quotes the typed command has.
  async interrupt(sessionId) {
    await this.type(sessionId, "\x03");
    await this.type(sessionId, "echo 'inter''rupted'\r");
    await this.#showsLineThat(sessionId, (text) => text.endsWith("interrupted"), "the command typed after the interrupt");
  }

  // Waits for a line of the session's last 200 (its trailing blanks cut) to pass `test`: a program's
  // output, which a loaded machine may take far longer to run and read than a page takes to draw it,
  // so the limit only guards a hang.
  async #showsLineThat(sessionId, test, what) {
    await until(async () => {
      const reply = await this.request({ type: "snapshot", session_id: sessionId, line_count: 200 });
      return reply.terminal.plain_text.split("\n").some((text) => test(text.trimEnd()));
    }, what, 60000);
  }

  // Sends bytes to a session as its terminal's keyboard.
  async type(sessionId, data) {
    const reply = await this.request({ type: "input", session_id: sessionId, data });
    if (reply.type !== "ack") throw new Error(`input answered ${JSON.stringify(reply)}`);
  }

  // Changes what the fake desktop answers from now on (members as in tests/pages/web/desktop_script.h);
  // resolves once the gateway holds the change.
  script(changes) {
    return new Promise((resolve, reject) => {
      this.scripted.push({ resolve, reject });
      this.child.stdin.write(JSON.stringify(changes) + "\n");
    });
  }

  // The window states the fake desktop reports from now on (`DesktopWindowState` objects).
  setWindowStates(windowStates) {
    return this.script({ window_states: windowStates });
  }

  // Ends the gateway as the tests' harness would (closing its standard input) and waits for it; once,
  // however often it is called.
  stop() {
    this.stopped ??= this.#end();
    return this.stopped;
  }

  async #end() {
    this.control?.close();
    this.control = null;
    this.child.stdin.end();
    const { code, signal } = await this.exited;
    if (code !== 0) throw new Error(`the gateway ended with ${code ?? signal}`);
  }
}
