// The page's connection (src/pages/web/terminal_connection.js): each message that goes out takes the next
// place in the order of replies, and the reply at that place is its own; a message that did not go takes
// none, and a new connection counts afresh after its opening message.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const OPENING = { type: "workspace", workspace: { windows: [] } };
const ACK = { type: "ack", message: "input sent" };
const VIEW = { type: "view", view: { id: "s1" } };

// A socket that records what it sends; `readyState` as the test sets it.
class FakeSocket {
  static OPEN = 1;

  constructor(url) {
    this.url = url;
    this.readyState = FakeSocket.OPEN;
    this.sent = [];
  }

  send(data) {
    this.sent.push(JSON.parse(data));
  }
}

function connection() {
  return loadPageScripts(["terminal_reply_order.js", "terminal_connection.js"], ["TerminalConnection"],
    { WebSocket: FakeSocket }).TerminalConnection;
}

// Each step: "open" a new connection; "send" a message on it, or "drop" one while the socket is not
// open; or a message received. What each gives: `send`'s result and lastSentPlace(), or replyPlace().
test("replies are tied to the messages that went out, in order, on their own connection", () => {
  const cases = [
    { name: "an opening message, a reply, a view pushed between",
      steps: ["open", OPENING, "send", "send", VIEW, ACK, ACK],
      gives: [null, [true, 1], [true, 2], null, 1, 2] },
    { name: "a message that did not go takes no place",
      steps: ["open", OPENING, "send", "drop", "send", ACK, ACK],
      gives: [null, [true, 1], [false, 1], [true, 2], 1, 2] },
    { name: "a new connection counts afresh",
      steps: ["open", OPENING, "send", "send", "open", OPENING, "send", ACK],
      gives: [null, [true, 1], [true, 2], null, [true, 1], 1] },
  ];
  for (const c of cases) {
    const page = connection();
    const gives = [];
    for (const step of c.steps) {
      if (step === "open") {
        page.open("ws://127.0.0.1/ws");
      } else if (step === "send" || step === "drop") {
        page.currentSocket().readyState = step === "send" ? FakeSocket.OPEN : 0;
        gives.push([page.send({ type: "ping" }), page.lastSentPlace()]);
      } else {
        gives.push(page.replyPlace(step));
      }
    }
    assert.deepEqual(gives, c.gives, c.name);
  }
});

test("a message goes out only while the socket is open, as JSON", () => {
  const page = connection();
  assert.equal(page.isOpen(), false, "before any connection");
  assert.equal(page.send({ type: "ping" }), false);
  const socket = page.open("ws://127.0.0.1/ws");
  assert.equal(page.currentSocket(), socket);
  assert.equal(page.isOpen(), true);
  assert.equal(page.send({ type: "focus", session_id: "s1" }), true);
  assert.deepEqual(socket.sent.map((message) => ({ ...message })), [{ type: "focus", session_id: "s1" }]);
});
