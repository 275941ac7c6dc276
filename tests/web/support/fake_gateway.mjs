// A stand-in for the gateway while the real one is being built: serves the control page as the
// gateway does and answers /ws like the gateway's WebSocket session (one workspace message on open,
// then exactly one reply per text message). Its terminals are tiny line editors that run `echo`.
import http from "node:http";
import { randomUUID } from "node:crypto";
import { WebSocketServer } from "ws";

const PROMPT = "$ ";
const PAGE_HEADERS = {
  "Content-Type": "text/html; charset=utf-8",
  "Cache-Control": "no-store, no-cache, max-age=0",
  Pragma: "no-cache",
  Expires: "0",
};
const PROMPT_FG = [130, 223, 191];
const TEXT_FG = [230, 238, 247];
const BG = [6, 16, 25];

export class FakeSession {
  constructor({ title = "sh", command = "/bin/sh", cwd = "/home/user", history = [] } = {}) {
    this.id = randomUUID();
    this.title = title;
    this.command = command;
    this.cwd = cwd;
    this.columns = 80;
    this.rows = 24;
    this.lines = [...history, PROMPT];
  }

  // Feeds bytes as a shell on a terminal would take them: echo typed text, run a line on return.
  write(data) {
    for (let i = 0; i < data.length; i += 1) {
      const ch = data[i];
      const last = this.lines.length - 1;
      if (ch === "\r") {
        const typed = this.lines[last].slice(PROMPT.length);
        const echo = /^echo (.*)$/.exec(typed);
        if (echo) this.lines.push(echo[1]);
        this.lines.push(PROMPT);
      } else if (ch === "\b" || ch === "\x7f") {
        if (this.lines[last].length > PROMPT.length) this.lines[last] = this.lines[last].slice(0, -1);
      } else if (ch === "\x03") {
        this.lines[last] += "^C";
        this.lines.push(PROMPT);
      } else if (ch === "\x1b") {
        i += data[i + 1] === "[" ? 2 : 0;
      } else if (ch >= " ") {
        this.lines[last] += ch;
      }
    }
  }

  info() {
    return {
      id: this.id, title: this.title, target: "shell", cwd: this.cwd, command: this.command,
      transport: "pty", output: this.lines.slice(-24).join("\n"), connected: true,
    };
  }

  window(focused) {
    return {
      session_id: this.id, title: this.title, target: "shell", cwd: this.cwd, command: this.command,
      connected: true, focused,
    };
  }

  snapshot(startLine, lineCount) {
    const total = this.lines.length;
    let start;
    let end;
    if (startLine != null) {
      start = Math.min(startLine, total);
      end = lineCount != null ? Math.min(total, start + lineCount) : total;
    } else {
      const count = lineCount != null ? lineCount : 500;
      start = total - Math.min(count, total);
      end = total;
    }
    const lines = this.lines.slice(start, end).map((text) => ({ cells: this.cells(text) }));
    return {
      id: this.id, title: this.title, target: "shell", cwd: this.cwd, command: this.command,
      columns: this.columns, rows: this.rows, line_offset: start, total_lines: total, lines,
      plain_text: this.lines.slice(start, end).join("\n"),
      cursor: { row: total - 1 - start, column: this.lines[total - 1].length, hidden: false },
      connected: true,
    };
  }

  cells(text) {
    const cells = [];
    for (let column = 0; column < this.columns; column += 1) {
      const isPrompt = text.startsWith(PROMPT) && column < PROMPT.length;
      cells.push({
        text: column < text.length ? text[column] : " ",
        fg: isPrompt ? PROMPT_FG : TEXT_FG, bg: BG, bold: isPrompt, italic: false, underlined: false,
      });
    }
    return cells;
  }
}

export class FakeGateway {
  constructor(pageHtml) {
    this.pageHtml = pageHtml;
    this.sessions = [];
    this.activeId = null;
    // Every text message received from a page, parsed, in order.
    this.received = [];
    // When set, requests for earlier lines (a start_line) get no reply, as if the connection had
    // gone before the reply.
    this.withholdHistory = false;
    this.port = 0;
    this.server = null;
    this.wss = null;
  }

  addSession(options) {
    const session = new FakeSession(options);
    this.sessions.push(session);
    this.activeId = session.id;
    return session;
  }

  replaceSessions(optionsList) {
    this.sessions = [];
    this.activeId = null;
    return optionsList.map((options) => this.addSession(options));
  }

  workspace() {
    return {
      active_session_id: this.activeId,
      windows: this.sessions.map((session) => session.window(session.id === this.activeId)),
    };
  }

  sent(type) {
    return this.received.filter((message) => message.type === type);
  }

  async start(port = this.port) {
    this.server = http.createServer((request, response) => {
      const path = new URL(request.url, "http://localhost").pathname;
      if (request.method === "GET" && (path === "/" || path === "/control")) {
        response.writeHead(200, PAGE_HEADERS);
        response.end(this.pageHtml);
      } else {
        response.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" });
        response.end("not found");
      }
    });
    this.wss = new WebSocketServer({ server: this.server, path: "/ws" });
    this.wss.on("connection", (socket) => {
      socket.send(JSON.stringify({ type: "workspace", workspace: this.workspace() }));
      socket.on("message", (data, isBinary) => {
        if (isBinary) return;
        const reply = this.handle(data.toString("utf8"));
        if (reply) socket.send(JSON.stringify(reply));
      });
    });
    await new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(port, "127.0.0.1", resolve);
    });
    this.port = this.server.address().port;
    return this.port;
  }

  async stop() {
    for (const client of this.wss.clients) client.terminate();
    await new Promise((resolve) => this.wss.close(resolve));
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }

  url(path = "/") {
    return `http://127.0.0.1:${this.port}${path}`;
  }

  handle(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (error) {
      return { type: "error", message: `${error.message} at line 1 column 1` };
    }
    this.received.push({ ...message, at: Date.now() });
    const session = this.sessions.find((candidate) => candidate.id === message.session_id);
    switch (message.type) {
      case "workspace":
        return { type: "workspace", workspace: this.workspace() };
      case "focus":
        if (session) this.activeId = session.id;
        return { type: "workspace", workspace: this.workspace() };
      case "snapshot":
        if (!session) return { type: "error", message: `unknown session ${message.session_id}` };
        if (this.withholdHistory && message.start_line != null) return null;
        return { type: "terminal", terminal: session.snapshot(message.start_line, message.line_count) };
      case "input":
        if (!session) return { type: "error", message: `session ${message.session_id} not found` };
        session.write(message.data);
        return { type: "ack", message: "input sent" };
      case "rename":
        if (!session) return { type: "error", message: `session ${message.session_id} not found` };
        session.title = message.title;
        return { type: "session", session: session.info() };
      default:
        return { type: "error", message: `unknown variant \`${message.type}\`` };
    }
  }
}
