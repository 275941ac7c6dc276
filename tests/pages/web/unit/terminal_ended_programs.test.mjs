// The refusals of inputs to ended programs matched to their own inputs by the order of replies
// (src/pages/web/terminal_reply_order.js and terminal_ended_programs.js), as both pages use them.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { TerminalReplyOrder, TerminalEndedPrograms } = loadPageScripts(
  ["terminal_reply_order.js", "terminal_ended_programs.js"], ["TerminalReplyOrder", "TerminalEndedPrograms"]);

const OPENING = { type: "workspace", workspace: { windows: [] } };
const ACK = { type: "ack", message: "input sent" };
const REFUSAL = { type: "error", message: "failed to write to pty" };
const VIEW = { type: "view", view: { id: "live" } };

// A page's connection: `send(endedId)` sends a message (an input to that session's ended program when
// given); `receive(message)` hands a message from the gateway on.
function connection() {
  const order = TerminalReplyOrder.create();
  const refusals = TerminalEndedPrograms.refusals();
  const page = {
    refusals,
    open() {
      order.connectionStarted();
      refusals.forgetAll();
    },
    send(endedId) {
      const place = order.messageSent();
      if (endedId) refusals.inputSent(endedId, place);
    },
    receive(message) {
      refusals.replied(order.replyPlace(message), message);
    },
  };
  page.open();
  return page;
}

const cases = [
  {
    name: "a live pane's input acked just before an ended pane's input is refused",
    steps: (c) => { c.receive(OPENING); c.send(); c.send("ended"); c.receive(ACK); c.receive(REFUSAL); },
    refused: ["ended"],
  },
  {
    name: "the wheel's arrows to a live pane, between an ended pane's input and its refusal",
    steps: (c) => { c.receive(OPENING); c.send("ended"); c.send(); c.send(); c.receive(REFUSAL); c.receive(ACK); c.receive(ACK); },
    refused: ["ended"],
  },
  {
    name: "an input the gateway took as the program ended, then another message's refusal",
    steps: (c) => { c.receive(OPENING); c.send("ended"); c.send(); c.receive(ACK); c.receive(REFUSAL); },
    refused: [],
  },
  {
    name: "two ended panes, each with its own refusal",
    steps: (c) => { c.receive(OPENING); c.send("one"); c.send(); c.send("two"); c.receive(REFUSAL); c.receive(ACK);
      c.receive({ type: "error", message: "unknown session" }); },
    refused: ["one", "two"],
  },
  {
    name: "pushed views and the opening workspace answer nothing",
    steps: (c) => { c.send("ended"); c.receive(VIEW); c.receive(OPENING); c.receive({ ...VIEW, type: "view_changes" });
      c.receive(REFUSAL); },
    refused: ["ended"],
  },
  {
    name: "a new connection: the old one's inputs get no reply, and the new one's replies are its own",
    steps: (c) => { c.receive(OPENING); c.send(); c.send("ended"); c.open(); c.receive(OPENING); c.send(); c.receive(REFUSAL); },
    refused: [],
  },
];

for (const { name, steps, refused } of cases) {
  test(name, () => {
    const page = connection();
    steps(page);
    assert.deepEqual([...page.refusals.refused], refused);
  });
}

test("a session that left takes its awaited inputs along", () => {
  const page = connection();
  page.receive(OPENING);
  page.send("gone");
  page.send("kept");
  page.refusals.keepOnly(new Set(["kept"]));
  page.receive(REFUSAL);
  page.receive(REFUSAL);
  assert.deepEqual([...page.refusals.refused], ["kept"]);
});
