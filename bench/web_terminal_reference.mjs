// A minimal web terminal to hold the desktop page's key echo against: xterm.js (its default DOM
// renderer) in a page whose WebSocket forwards bytes both ways, unparsed, to `sh` in a pty. `script`
// (util-linux) holds the pty: one process between the socket and the pty, where node-pty would have
// none, so the reference is if anything a little slower than such a terminal.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const require = createRequire(new URL("../tests/pages/web/package.json", import.meta.url));
const { WebSocketServer } = require("ws");
const xtermFile = (name) => fileURLToPath(new URL(`../tests/pages/web/node_modules/@xterm/xterm/${name}`, import.meta.url));

// The desktop page's terminal font, at about a pane's size.
const page = () => `<!doctype html><html><head><meta charset="utf-8"><style>${fs.readFileSync(xtermFile("css/xterm.css"), "utf8")}
body{margin:0;background:#0c1218}</style></head><body><div id="terminal"></div>
<script>${fs.readFileSync(xtermFile("lib/xterm.js"), "utf8")}</script>
<script>
  const terminal = new Terminal({ cols: 80, rows: 32, fontSize: 16, lineHeight: 18 / 16,
    fontFamily: "monospace", theme: { background: "#0c1218", foreground: "#dbe7f3" } });
  terminal.open(document.getElementById("terminal"));
  const socket = new WebSocket("ws://" + location.host + "/pty");
  socket.binaryType = "arraybuffer";
  socket.onmessage = (event) => terminal.write(new Uint8Array(event.data));
  terminal.onData((data) => socket.send(data));
  terminal.focus();
</script></body></html>`;

export class WebTerminalReference {
  // Serves the page on loopback; each connection runs a shell of its own.
  static async start() {
    const reference = new WebTerminalReference();
    reference.shells = new Set();
    reference.server = http.createServer((request, response) => {
      response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      response.end(page());
    });
    const sockets = new WebSocketServer({ server: reference.server, path: "/pty" });
    sockets.on("connection", (socket) => {
      const shell = spawn("script", ["-qfc", "sh", "/dev/null"], { env: { ...process.env, TERM: "xterm-256color" } });
      reference.shells.add(shell);
      shell.stdout.on("data", (bytes) => socket.send(bytes));
      socket.on("message", (bytes) => shell.stdin.write(bytes));
      socket.on("close", () => shell.kill());
      shell.on("exit", () => reference.shells.delete(shell));
    });
    await new Promise((resolve) => reference.server.listen(0, "127.0.0.1", resolve));
    return reference;
  }

  url() {
    return `http://127.0.0.1:${this.server.address().port}/`;
  }

  // Writes to the pty of every shell running, as a program's input (not through the page).
  type(text) {
    for (const shell of this.shells) shell.stdin.write(text);
  }

  async stop() {
    for (const shell of this.shells) shell.kill();
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

// The rows of the reference's terminal, as keyEchoes takes them.
export const REFERENCE_ROWS = { terminal: ".xterm-rows", row: ":scope > div" };
