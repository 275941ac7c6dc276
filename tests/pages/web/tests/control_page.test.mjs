// The control page on a phone, served by the real gateway with real `sh` sessions.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { beforeEach, describe, test } from "node:test";

import { artifactPath, DESKTOP, launchBrowser, PHONE, until, WAIT_LIMIT_MS } from "../support/browser.mjs";
import { FrameRecorder } from "../support/frame_recorder.mjs";
import { pageTests } from "../support/page_tests.mjs";
import { screenshotHasInk } from "../support/screenshot_ink.mjs";
import { copyWrappedLine, GOES_ON } from "../support/wrapped_line.mjs";

const HOSTILE = "<img src=x onerror=alert(1)>";
// What a story says when the gateway refused what was typed into its ended program.
const ENDED_REFUSAL = "未发送：程序已结束";
const setup = pageTests(PHONE);
let gateway;
let page;
let frames;
let problems;

beforeEach(async () => {
  gateway = await setup.startGateway();
  ({ page, frames, problems } = await setup.newPage());
});

async function openPage() {
  await page.goto(gateway.url("/"));
  await until(() => page.locator("#socketState").textContent().then((text) => text === "已连接"), "connection");
}

const text = (selector) => page.locator(selector).first().textContent();
// Terminal cells hold no-break spaces where the screen has blanks.
const terminalText = () => page.locator(".story.active .terminal").textContent().then((content) =>
  content.replace(/\u00a0/g, " "));
const terminalLines = () => page.locator(".story.active .terminal .line").evaluateAll(
  (lines) => lines.map((line) => line.textContent.replace(/\u00a0/g, " ").trim()));
const showsLine = (wanted, what) =>
  until(() => terminalLines().then((lines) => lines.includes(wanted)), what ?? `the line "${wanted}"`);

// A command whose output, unlike the command line the shell echoes, reads `words`: the shell joins
// the quoted halves.
function echoCommand(words) {
  const middle = Math.ceil(words.length / 2);
  return `echo '${words.slice(0, middle)}''${words.slice(middle)}'\r`;
}

// A finger moving up over the stories.
async function swipeUp() {
  const box = await page.locator("#stories").boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const x = Math.round(box.x + box.width / 2);
  let y = Math.round(box.y + box.height * 0.8);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
  for (let step = 0; step < 20; step += 1) {
    y -= Math.round(box.height / 40);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y }] });
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

async function waitForPolls(count) {
  const start = await frames.count("workspace");
  await until(async () => (await frames.count("workspace")) >= start + count, `${count} polls`);
}

async function typeIntoPage(keys) {
  await until(() => page.evaluate(() => document.activeElement && document.activeElement.id === "sink"),
    "the input to hold the focus");
  for (const key of keys) await page.keyboard.press(key);
}

describe("control page", () => {
  test("an empty workspace shows its text and pill and asks for nothing else", async () => {
    await openPage();
    assert.equal(await text(".empty"), "当前没有可控制的窗口");
    assert.equal(await text("#sessionIndex"), "窗口 0/0");
    await waitForPolls(2);
    assert.equal(await frames.count("focus"), 0);
    assert.equal(await frames.count("snapshot"), 0);
    assert.equal(await frames.count("watch"), 0);
  });

  test("two sessions: swiping to the second focuses it; screenshot kept", async () => {
    const first = await gateway.createShell("first");
    const second = await gateway.createShell("second");
    // More lines than the screen has rows, so the bottom the page follows holds text. One command
    // line: a second one typed ahead would be echoed early and its output would follow the prompt.
    for (const [session, name] of [[first, "first"], [second, "second"]]) {
      const loop = `i=0; while [ $i -lt 40 ]; do echo "${name} line $i"; i=$((i+1)); done`;
      await gateway.type(session, `${loop}; ${echoCommand(`${name} session output`)}`);
    }
    await gateway.request({ type: "focus", session_id: first });
    await openPage();
    await until(() => page.locator(".story").count().then((count) => count === 2), "two stories");
    await until(async () => (await text("#sessionIndex")) === "窗口 1/2", "the first story active");
    await showsLine("first session output");
    assert.equal(await text(".story.active .story-seq"), "1/2");

    const shot = artifactPath("control_page_two_sessions.png");
    await page.screenshot({ path: shot });
    assert.ok(fs.statSync(shot).size > 0);
    assert.ok(await terminalHasInk(shot), "the terminal area of the screenshot is blank");

    await until(async () => {
      if ((await frames.sent("focus")).some((message) => message.session_id === second)) return true;
      await swipeUp();
      return false;
    }, "a focus for the second session");
    await until(async () => (await text("#sessionIndex")) === "窗口 2/2", "the pill to read 窗口 2/2");
    assert.equal(await page.locator(".story.active").getAttribute("data-session-id"), second);
    assert.equal(await text(".story.active .footer .hint:last-child"), "当前窗口");
    await showsLine("second session output");
    // The desktop follows the page's choice.
    assert.equal((await gateway.request({ type: "workspace" })).workspace.active_session_id, second);
  });

  test("a workspace message never moves the stories: not under a finger, nor once a swipe has chosen a story", async () => {
    const sessions = [];
    for (const name of ["first", "second", "third"]) sessions.push(await gateway.createShell(name));
    await gateway.request({ type: "focus", session_id: sessions[0] });
    await openPage();
    await until(() => page.locator(".story").count().then((count) => count === 3), "three stories");
    await until(async () => (await text("#sessionIndex")) === "窗口 1/3", "the first story active");
    // Every place the stories take, and where each story starts, in the stories' own scroll.
    const storyTops = await page.locator("#stories").evaluate((stories) => {
      window.storyScrolls = [];
      stories.addEventListener("scroll", () => window.storyScrolls.push(stories.scrollTop));
      const top = stories.getBoundingClientRect().top + stories.clientTop - stories.scrollTop;
      return [...stories.querySelectorAll(".story")].map((story) => story.getBoundingClientRect().top - top);
    });
    const pitch = storyTops[1] - storyTops[0];
    const scrolls = () => page.evaluate(() => window.storyScrolls);
    const workspaces = async () => (await frames.received("workspace")).length;

    // A finger moves the stories two thirds of the way to the second story and stays there.
    const box = await page.locator("#stories").boundingBox();
    const cdp = await page.context().newCDPSession(page);
    const x = Math.round(box.x + box.width / 2);
    let y = Math.round(box.y + box.height * 0.9);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
    const end = y - Math.round(pitch * 0.7);
    while (y > end) {
      y = Math.max(end, y - 20);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y }] });
    }
    await until(async () => (await scrolls()).some((place) => place > pitch / 2), "the stories moved past half a story");
    const heldFrom = (await scrolls()).length;
    // The focus of the story the finger brought in is answered with a workspace, and polls go on.
    const received = await workspaces();
    await until(async () => (await workspaces()) >= received + 2, "two workspace messages while the finger is held");
    const whileHeld = (await scrolls()).slice(heldFrom);
    for (const place of whileHeld) {
      assert.ok(place > pitch / 2 && storyTops.every((top) => Math.abs(place - top) > 2),
        `the stories moved to ${place} under the finger (stories at ${storyTops})`);
    }

    // Let go: the stories come to rest on the second story, which is chosen and stays in view.
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await cdp.detach();
    const resting = () => page.locator("#stories").evaluate((stories) => stories.scrollTop);
    await until(async () => Math.abs((await resting()) - storyTops[1]) < 2, "the second story at rest");
    await until(async () => (await text("#sessionIndex")) === "窗口 2/3", "the second story chosen");
    const restFrom = (await scrolls()).length;
    const afterRest = await workspaces();
    await until(async () => (await workspaces()) >= afterRest + 2, "two workspace messages after the swipe");
    assert.deepEqual((await scrolls()).slice(restFrom).filter((place) => Math.abs(place - storyTops[1]) >= 2), [],
      "the stories moved after the swipe chose a story");
    assert.equal(await page.locator(".story.active").getAttribute("data-session-id"), sessions[1]);
    assert.equal((await gateway.request({ type: "workspace" })).workspace.active_session_id, sessions[1]);
    await page.screenshot({ path: artifactPath("control_page_after_swipe.png") });
  });

  test("a finger lifted from stories built anew under it leaves the page free to keep the story shown in view", async () => {
    const gone = await gateway.createShell("gone");
    const shown = await gateway.createShell("shown");
    await gateway.createShell("after");
    await gateway.request({ type: "focus", session_id: shown });
    await openPage();
    await until(() => page.locator(".story").count().then((count) => count === 3), "three stories");
    const storyAtTop = () => page.locator("#stories").evaluate((stories) => {
      const top = stories.getBoundingClientRect().top + stories.clientTop;
      const story = [...stories.querySelectorAll(".story")].find((candidate) => Math.abs(candidate.getBoundingClientRect().top - top) < 2);
      return story ? story.dataset.sessionId : null;
    });
    await until(async () => (await storyAtTop()) === shown, "the second story in view");

    // A finger on the shown story while a new session's story has them built anew, then lifted.
    const box = await page.locator(".story.active .terminal").boundingBox();
    await page.evaluate(() => document.addEventListener("touchstart", (event) => { window.touched = event.target; },
      { capture: true, once: true }));
    const cdp = await page.context().newCDPSession(page);
    const point = { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
    await gateway.createShell("added");
    await until(() => page.evaluate(() => window.touched && !window.touched.isConnected), "the touched element replaced");
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await cdp.detach();

    // The story before it goes: the stories built anew keep the shown story in view.
    await gateway.request({ type: "close_session", session_id: gone });
    await until(() => page.locator(".story").count().then((count) => count === 3), "the story gone");
    assert.equal(await storyAtTop(), shown);
  });

  test("typed text, Enter and the special keys reach the shell as the terminal's bytes", async () => {
    await gateway.createShell("sh");
    await openPage();
    await until(() => terminalText().then((content) => /\S/.test(content)), "the prompt drawn");

    await typeIntoPage([]);
    await page.keyboard.type("echo hi");
    await page.keyboard.press("Enter");
    await until(async () => (await frames.inputs()) === "echo hi\r", "echo hi and a carriage return");
    await showsLine("hi", "hi drawn");

    // The terminal in raw mode passes every byte to the command, which spells out the 17 it reads.
    await page.keyboard.type("stty raw -echo; echo RE''ADY; head -c 17 | od -An -c -w17");
    await page.keyboard.press("Enter");
    await showsLine("READY", "the terminal in raw mode");
    await frames.forget();
    await page.evaluate(() => {
      window.cancelledKeys = [];
      document.getElementById("sink").addEventListener("keydown", (event) => {
        if (event.ctrlKey && event.key.length === 1) window.cancelledKeys.push([event.key, event.defaultPrevented]);
      });
    });
    await typeIntoPage(["Control+C", "ArrowUp", "ArrowDown", "ArrowRight", "ArrowLeft", "Backspace", "Tab",
      "Escape", "Control+Comma"]);
    await until(async () => (await frames.inputs()) === "\x03\x1b[A\x1b[B\x1b[C\x1b[D\x7f\t\x1b,", "the key bytes");
    const spelled = "003 033 [ A 033 [ B 033 [ C 033 [ D 177 \\t 033 ,";
    await until(() => terminalLines().then((lines) => lines.some((line) => line.replace(/\s+/g, " ") === spelled)),
      "the bytes read by the shell's command");
    // Ctrl with a symbol that has no control character sends the symbol, as xterm does.
    assert.deepEqual(await page.evaluate(() => window.cancelledKeys), [["C", true], [",", true]]);
  });

  test("the key row sends the keys a phone's keyboard lacks, Ctrl held for the next key, and keeps the keyboard", async () => {
    const session = await gateway.createShell("sh");
    await openPage();
    await until(() => terminalText().then((content) => /\S/.test(content)), "the prompt drawn");
    await typeIntoPage([]);
    await page.keyboard.type("stty raw -echo; echo RE''ADY; head -c 23 | od -An -tx1 | tr -d ' \\n'; echo; stty sane");
    await page.keyboard.press("Enter");
    await showsLine("READY", "the terminal in raw mode");
    await frames.forget();
    const sinkFocused = () => page.evaluate(() => document.activeElement === document.getElementById("sink"));
    const tap = async (name) => {
      await page.locator(`[data-row-key="${name}"]`).tap();
      assert.equal(await sinkFocused(), true, `the keyboard kept after ${name}`);
    };
    for (const name of ["escape", "tab", "backtab", "ctrl"]) await tap(name);
    assert.equal(await page.locator('[data-row-key="ctrl"]').getAttribute("aria-pressed"), "true");
    await page.keyboard.type("c");
    assert.equal(await page.locator('[data-row-key="ctrl"]').getAttribute("aria-pressed"), "false");
    for (const name of ["ctrl", "left", "up", "pageup", "pagedown"]) await tap(name);
    const sent = "\x1b\t\x1b[Z\x03\x1b[1;5D\x1b[A\x1b[5~\x1b[6~";
    await until(async () => (await frames.inputs()) === sent, "the row's bytes");
    const hex = [...sent].map((character) => character.charCodeAt(0).toString(16).padStart(2, "0")).join("");
    await showsLine(hex, "the bytes the program read");

    // A program that turns on application cursor keys gets the row's arrows in their ESC O forms.
    await page.keyboard.type("seq 1 500 | less");
    await page.keyboard.press("Enter");
    await until(async () => (await frames.views()).some((view) => view.id === session && view.application_cursor_keys === true),
      "the mode");
    await frames.forget();
    await tap("down");
    await tap("up");
    await until(async () => (await frames.inputs()) === "\x1bOB\x1bOA", "the arrows in application mode");
  });

  test("every key of the row is on a 390-pixel screen, at least 40 pixels wide, in the row's own view, and a tap at its middle presses it", async () => {
    await gateway.createShell("sh");
    await openPage();
    await until(() => terminalText().then((content) => /\S/.test(content)), "the prompt drawn");
    assert.equal(PHONE.viewport.width, 390);
    // A touch on the row presses a key, so each must show where it stands: no scroll brings it in.
    const keys = await page.locator("#keyRow").evaluate((row) => {
      const view = row.getBoundingClientRect();
      return [...row.querySelectorAll("[data-row-key]")].map((key) => {
        const box = key.getBoundingClientRect();
        const middle = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        return {
          name: key.dataset.rowKey, left: box.left, right: box.right, width: box.width, middle,
          inRow: box.left >= view.left - 0.5 && box.right <= view.right + 0.5,
          onTop: document.elementFromPoint(middle.x, middle.y)?.closest("[data-row-key]") === key,
        };
      });
    });
    assert.deepEqual(keys.map((key) => key.name),
      ["escape", "tab", "backtab", "ctrl", "pageup", "pagedown", "left", "up", "down", "right"]);
    for (const key of keys) {
      assert.ok(key.left >= 0 && key.right <= 390, `${key.name} within the screen: ${key.left} to ${key.right}`);
      // A thumb's width.
      assert.ok(key.width >= 40, `${key.name} is ${key.width} pixels wide`);
      assert.ok(key.inRow, `${key.name} within the row's view`);
      assert.ok(key.onTop, `${key.name} is what a tap at its middle meets`);
    }
    await page.screenshot({ path: artifactPath("control_key_row_390.png") });
    await typeIntoPage([]);
    await frames.forget();
    for (const name of ["pageup", "pagedown"]) {
      const { middle } = keys.find((key) => key.name === name);
      await page.touchscreen.tap(middle.x, middle.y);
    }
    await until(async () => (await frames.inputs()) === "\x1b[5~\x1b[6~", "PgUp and PgDn sent");
  });

  test("a paste sends the pasted text, between the paste's marks for a program that asked; typed keys never", async () => {
    await gateway.createShell("sh");
    await openPage();
    await until(() => terminalText().then((content) => /\S/.test(content)), "the prompt drawn");
    const paste = (text) => page.evaluate((pasted) => {
      const transfer = new DataTransfer();
      transfer.setData("text/plain", pasted);
      document.getElementById("sink").dispatchEvent(new InputEvent("beforeinput", {
        inputType: "insertFromPaste", dataTransfer: transfer, bubbles: true, cancelable: true,
      }));
    }, text);
    await paste("echo pasted words");
    await until(async () => (await frames.inputs()) === "echo pasted words", "the pasted text");
    await until(() => terminalText().then((content) => content.includes("echo pasted words")),
      "the pasted text on the command line");

    // A program that turned bracketed paste on shows every byte it reads, an escape as ^[.
    await typeIntoPage([]);
    await page.keyboard.press("Control+U");
    await page.keyboard.type("printf '\\033[?2004h'; stty -echo -icanon; echo RE''ADY; cat -v");
    await page.keyboard.press("Enter");
    await showsLine("READY", "the program reading");
    await frames.forget();
    await page.keyboard.type("a");
    await paste("one\x1b[201~\ntwo");
    await page.keyboard.type("z");
    await showsLine("a^[[200~one", "the paste's start");
    await showsLine("two^[[201~z", "the paste's end, then the typed key");
    assert.deepEqual((await frames.sent("input")).map((message) => [message.data, message.paste === true]),
      [["a", false], ["one\x1b[201~\ntwo", true], ["z", false]]);
  });

  test("several lines inserted in one piece go as a paste, bracketed for a program that asked", async () => {
    await gateway.createShell("sh");
    await openPage();
    await until(() => terminalText().then((content) => /\S/.test(content)), "the prompt drawn");
    await typeIntoPage([]);
    await page.keyboard.type("printf '\\033[?2004h'; stty -echo -icanon; echo RE''ADY; cat -v");
    await page.keyboard.press("Enter");
    await showsLine("READY", "the program reading");
    const compose = (text) => page.evaluate((data) => {
      document.getElementById("sink").dispatchEvent(new CompositionEvent("compositionend", { data, bubbles: true }));
    }, text);
    // The keyboard's text as an input method commits it, and a composition's end.
    const cases = [
      { name: "the keyboard's text", insert: (text) => page.keyboard.insertText(text) },
      { name: "a composition", insert: compose },
    ];
    for (const [index, c] of cases.entries()) {
      await frames.forget();
      await c.insert(`one${index}\ntwo${index}`);
      await c.insert(`single${index}`);
      await showsLine(`^[[200~one${index}`, `${c.name}: the paste's start`);
      await showsLine(`two${index}^[[201~single${index}`, `${c.name}: the paste's end, then the one line typed`);
      assert.deepEqual((await frames.sent("input")).map((message) => [message.data, message.paste === true]),
        [[`one${index}\ntwo${index}`, true], [`single${index}`, false]], c.name);
      await page.keyboard.press("Enter");
    }
  });

  test("a composition begun in one story and committed after a swipe to another goes to the story it began in", async () => {
    const first = await gateway.createShell("first");
    const second = await gateway.createShell("second");
    await gateway.request({ type: "focus", session_id: first });
    await openPage();
    await until(() => page.locator(".story").count().then((count) => count === 2), "two stories");
    await until(async () => (await text("#sessionIndex")) === "窗口 1/2", "the first story active");
    await typeIntoPage([]);
    await frames.forget();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.imeSetComposition", { text: "composed", selectionStart: 8, selectionEnd: 8 });
    await until(async () => {
      if ((await text("#sessionIndex")) === "窗口 2/2") return true;
      await swipeUp();
      return false;
    }, "the second story shown");
    // Ends: the input method's commit, or the composition's end.
    await cdp.send("Input.insertText", { text: "composed" });
    await cdp.detach();
    await until(async () => (await frames.sent("input")).length > 0, "the composed text sent");
    await typeIntoPage([]);
    await page.keyboard.type("after");
    const typedInto = async (id) => (await frames.sent("input")).filter((message) => message.session_id === id)
      .map((message) => message.data).join("");
    await until(async () => (await typedInto(second)) === "after", "the typed keys sent");
    assert.equal(await typedInto(first), "composed");
    const shown = async (id) => (await gateway.request({ type: "snapshot", session_id: id, line_count: 40 })).terminal.plain_text;
    await until(async () => /composed/.test(await shown(first)), "the first shell's line");
    await until(async () => /after/.test(await shown(second)), "the second shell's line");
    assert.doesNotMatch(await shown(second), /composed/);
  });

  test("a key typed while the connection is down: the story says it was not sent, until the connection is back", async () => {
    const session = await gateway.createShell("sh");
    await openPage();
    await until(() => terminalText().then((content) => /\S/.test(content)), "the prompt drawn");
    const port = gateway.port;
    await gateway.stop();
    await until(async () => (await text("#socketState")) === "未连接", "the closed pill");
    await typeIntoPage([]);
    await page.keyboard.type("x");
    await until(() => page.locator(".story.active .notice").count(), "the notice in the story");
    assert.equal(await text(".story.active .notice"), "未发送：与网关的连接已断开，正在重连");
    assert.equal(await page.locator(".story.active").getAttribute("data-session-id"), session);

    gateway = await setup.startGateway({ port });
    await until(async () => (await text("#socketState")) === "已连接", "the reconnection");
    await until(async () => (await page.locator(".notice").count()) === 0, "the notice gone");
    assert.deepEqual(await frames.sent("input"), [], "nothing was sent while the connection was down");
  });

  test("texts from the server are shown as text, never as HTML", async (t) => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "brovanthe-web-"));
    t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
    const folder = path.join(scratch, HOSTILE);
    fs.mkdirSync(folder);
    const created = await gateway.request({ type: "create_session", target: "shell", cwd: folder, title: "sh" });
    const session = created.workspace.active_session_id;
    const command = created.workspace.windows[0].command;
    await gateway.prompted(session);
    await openPage();
    await until(() => page.locator(".story").count().then((count) => count === 1), "the story");

    const reply = await gateway.request({ type: "rename", session_id: session, title: HOSTILE });
    assert.equal(reply.type, "session");
    await gateway.type(session, `echo '${HOSTILE}'\r`);

    await until(async () => (await text(".story-title")) === HOSTILE, "the literal title");
    const values = await page.locator(".meta-value").allTextContents();
    assert.deepEqual(values, [command, HOSTILE, folder]);
    await showsLine(HOSTILE, "the literal terminal text");
    assert.equal(await page.locator("#stories img").count(), 0);
    assert.deepEqual(problems, []);
  });

  test("runs of alike cells keep each cell's text, colours, style, column and the cursor mark", async () => {
    const session = await gateway.createShell("styles");
    // Runs that differ in one thing only (colour, background, italic) or in several; a lone non-ASCII
    // cell ("\303\251" is é) between ASCII ones; the same columns without styles to line them up against;
    // two wide characters (中文) before a bar, which must stand where it stands after four narrow ones;
    // characters the server lays out over two columns too (✅, 🚀, 𠀀); struck text, underlined too or not.
    await gateway.type(session, "printf 'x\\033[31ma\\033[1;4;42myz\\033[0m q\\033[3mit\\033[44mbg\\033[0m" +
      "\\033[9mst\\033[4mru\\033[24mck\\033[0m" +
      "\\nx\\303\\251yz\\n\\344\\270\\255\\346\\226\\207|\\nabcd|\\n" +
      "\\342\\234\\205\\360\\237\\232\\200\\360\\240\\200\\200|\\nxayz q&<b>\\n'\r");
    await openPage();
    await showsLine("xayz q&<b>");
    // The shell is idle: the lines the page watches are what a snapshot of them shows.
    const watched = (await gateway.request({ type: "snapshot", session_id: session, line_count: 160 })).terminal;
    const drawn = await page.evaluate((snapshot) => {
      const lines = [...document.querySelectorAll(".story.active .terminal .line")];
      // Each drawn element with the columns it covers: a run one per character, a lone cell one.
      const cells = lines.map((line) => [...line.children].flatMap((element) => {
        const look = getComputedStyle(element);
        const seen = {
          color: look.color, background: look.backgroundColor, bold: look.fontWeight === "700",
          italic: look.fontStyle === "italic", underlined: look.textDecorationLine.split(" ").includes("underline"),
          strikeout: look.textDecorationLine.split(" ").includes("line-through"),
          outlined: look.outlineStyle !== "none",
        };
        const text = element.textContent.replace(/\u00a0/g, " ");
        const isRun = element.classList.contains("run");
        // A run's characters at their offsets in UTF-16 code units: a character beyond the basic plane takes two.
        let offset = 0;
        return (isRun ? [...text] : [text]).map((character) => {
          const range = document.createRange();
          const node = element.firstChild;
          range.setStart(node, isRun ? offset : 0);
          range.setEnd(node, isRun ? offset + character.length : node.length);
          offset += character.length;
          const left = range.getBoundingClientRect().left - line.getBoundingClientRect().left;
          return { ...seen, text: character, left };
        });
      }));
      const paneBackground = getComputedStyle(document.querySelector(".story.active .terminal")).backgroundColor;
      // The lines as the page reads them, each with its cells.
      return { snapshot: TerminalLineRuns.withCells(snapshot), cells, paneBackground };
    }, watched);
    const { snapshot } = drawn;
    const rgb = (parts) => `rgb(${parts.join(", ")})`;
    // One drawn line per snapshot line, down to the cursor's: the blank rows below it are not drawn.
    assert.equal(drawn.cells.length, snapshot.cursor.row + 1, "the lines drawn");
    snapshot.lines.slice(0, drawn.cells.length).forEach((line, row) => {
      // The cell after a wide character is its right half: the wide character covers it.
      const shown = line.cells.map((cell, column) => ({ cell, column }))
        .filter(({ column }) => column === 0 || !line.cells[column - 1].wide);
      assert.equal(drawn.cells[row].length, shown.length, `drawn cells of line ${row}`);
      shown.forEach(({ cell, column }, index) => {
        const seen = drawn.cells[row][index];
        const where = `line ${row} column ${column} ("${cell.text}")`;
        assert.equal(seen.text, cell.text || " ", `text at ${where}`);
        assert.equal(seen.color, rgb(cell.fg), `colour at ${where}`);
        assert.equal(seen.background, rgb(cell.bg), `background at ${where}`);
        assert.deepEqual([seen.bold, seen.italic, seen.underlined, seen.strikeout],
          [cell.bold, cell.italic, cell.underlined, cell.strikeout === true],
          `bold, italic, underline and strikeout at ${where}`);
        const isCursor = row === snapshot.cursor.row && column === snapshot.cursor.column;
        assert.equal(seen.outlined, isCursor, `cursor mark at ${where}`);
      });
    });
    assert.equal(snapshot.cursor.hidden, false);
    // The coloured line, the one with a lone cell and the plain one put each column at the same place.
    const rowOf = (wanted) => snapshot.plain_text.split("\n").findIndex((line) => line.startsWith(wanted));
    const columnsAt = (row) => drawn.cells[row].slice(0, 4).map((cell) => cell.left);
    const plain = columnsAt(rowOf("xayz q&<b>"));
    for (const wanted of ["xayz qit", "x\u00e9yz"]) {
      columnsAt(rowOf(wanted)).forEach((left, column) =>
        assert.ok(Math.abs(left - plain[column]) < 0.05,
          `column ${column} of "${wanted}" at ${left}, not ${plain[column]}`));
    }
    assert.ok(plain[3] > plain[2] && plain[2] > plain[1], "columns advance");
    const barAfterWide = drawn.cells[rowOf("中文|")][2];
    const barAfterNarrow = drawn.cells[rowOf("abcd|")][4];
    assert.equal(barAfterWide.text, "|");
    const emoji = snapshot.lines[rowOf("\u2705")].cells;
    assert.deepEqual(emoji.filter((cell) => cell.wide).map((cell) => cell.text), ["\u2705", "\u{1f680}", "\u{20000}"],
      "the server lays them out over two columns");
    assert.equal(drawn.cells[rowOf("\u2705")][3].text, "|", "no right half drawn");
    const struck = snapshot.lines[rowOf("xayz qit")].cells.filter((cell) => cell.strikeout);
    assert.equal(struck.map((cell) => cell.text).join(""), "struck", "the cells the server marks struck");
    const column = (plain[3] - plain[0]) / 3;
    const barAfterEmoji = drawn.cells[rowOf("\u2705")][3];
    assert.ok(Math.abs(barAfterEmoji.left - plain[0] - 6 * column) < 0.5,
      `the bar after three wide characters at ${barAfterEmoji.left}, not six columns on from ${plain[0]}`);
    assert.ok(Math.abs(barAfterWide.left - barAfterNarrow.left) < 0.5,
      `the bar after two wide characters at ${barAfterWide.left}, after four narrow ones at ${barAfterNarrow.left}`);
    // A default cell has the pane's own colour: no band behind the text.
    assert.equal(drawn.paneBackground, "rgb(12, 18, 24)");
  });

  test("characters that share runs keep the grid, stay apart and copy as printed", async () => {
    const session = await gateway.createShell("shared runs");
    // Box drawing, accented letters precomposed and with marks, a family joined by ZWJ (three wide cells
    // for the server), a flag's two halves (two narrow cells): a bar after each stands at its column.
    const lines = [
      "\u2502\u2500\u2500\u00e9e\u0301a\u0300\u0301|", "\u{1f468}\u200d\u{1f469}\u200d\u{1f467}|", "\u{1f1eb}\u{1f1f7}\u2500|",
    ];
    await gateway.type(session, `printf '0123456789\\n${lines.join("\\n")}\\n'\r`);
    await openPage();
    await showsLine(lines[2]);
    const drawn = await page.evaluate((wanted) => {
      const all = [...document.querySelectorAll(".story.active .terminal .line")];
      const ruler = all.find((line) => line.textContent === "0123456789");
      const columnLeft = (line, column) => {
        const range = document.createRange();
        range.setStart(line.firstChild.firstChild, column);
        range.setEnd(line.firstChild.firstChild, column + 1);
        return range.getBoundingClientRect().left;
      };
      return wanted.map((text) => {
        const line = all.find((candidate) => candidate.textContent.replace(/\u00a0/g, " ") === text);
        const bar = document.createRange();
        const lastText = line.lastChild.lastChild;
        bar.setStart(lastText, lastText.length - 1);
        bar.setEnd(lastText, lastText.length);
        const range = document.createRange();
        range.selectNodeContents(line);
        return {
          elements: line.querySelectorAll("span").length,
          barLeft: bar.getBoundingClientRect().left, copied: range.toString(),
          columns: [...Array(10).keys()].map((column) => columnLeft(ruler, column)),
        };
      });
    }, lines);
    const columnWidth = drawn[0].columns[1] - drawn[0].columns[0];
    // The bar's column: 6, 6 (three characters of two columns) and 3.
    [6, 6, 3].forEach((column, index) => {
      const { barLeft, columns, copied, elements } = drawn[index];
      assert.ok(Math.abs(barLeft - (columns[0] + column * columnWidth)) < 0.5,
        `the bar of "${lines[index]}" at ${barLeft}, column ${column} at ${columns[0] + column * columnWidth}`);
      assert.equal(copied, lines[index], "the line copies as printed");
      assert.ok(elements <= 3, `"${lines[index]}" drawn in ${elements} elements`);
    });
  });

  test("flags, skin tones and joined emoji draw as one emoji each, as wide as any other", async () => {
    const session = await gateway.createShell("emoji");
    const sequences = ["\u{1f44d}\u{1f3fd}", "\u{1f1eb}\u{1f1f7}", "\u{1f468}\u200d\u{1f469}\u200d\u{1f467}"];
    await gateway.type(session, `echo '${sequences.join(" ")} \u{1f44d}' | sed 's/^/dr''awn: /'\r`);
    await openPage();
    await until(() => terminalLines().then((lines) => lines.some((line) => line.startsWith("drawn:"))), "the emoji drawn");
    await page.screenshot({ path: artifactPath("control_page_emoji.png") });
    // Without an emoji font each code point is a box of its own: a flag two boxes, a skin tone a second one.
    const widths = await page.evaluate((texts) => texts.map((text) => ControlCharacterWidths.advance(text)),
      ["\u{1f44d}", ...sequences]);
    for (const [index, sequence] of sequences.entries()) {
      assert.ok(Math.abs(widths[index + 1] - widths[0]) < 0.05, `${sequence} is ${widths[index + 1]} em wide, one emoji ${widths[0]}`);
    }
  });

  test("the page's socket takes compressed replies and draws them", async () => {
    const session = await gateway.createShell("compressed");
    await gateway.type(session, "i=0; while [ $i -lt 60 ]; do printf '\\033[3%dmline %d\\033[0m\\n' $((i % 7)) $i; " +
      "i=$((i + 1)); done; echo 'all ''drawn'\r");
    await openPage();
    await showsLine("all drawn");
    await showsLine("line 59");
    const extensions = await page.evaluate(() => window.brovantheFrames.sockets.at(-1).extensions);
    assert.match(extensions, /permessage-deflate/);
  });

  test("the page focuses and watches only when its active story changes, and only the story shown", async () => {
    const first = await gateway.createShell("first");
    await gateway.createShell("second");
    await gateway.request({ type: "focus", session_id: first });
    await openPage();
    await until(async () => (await frames.count("watch")) > 0, "the first watch");
    await waitForPolls(3);
    // Polls ask for the workspace alone: the watched screen comes by itself.
    assert.ok((await frames.count("focus")) <= 1, `${await frames.count("focus")} focus frames`);
    assert.ok((await frames.sent("focus")).every((message) => message.session_id === first));
    const watches = await frames.sent("watch");
    assert.ok(watches.length <= 2, `${watches.length} watches`);
    assert.ok(watches.every((message) => message.session_id === first));
    assert.equal(await frames.count("snapshot"), 0);
    assert.ok((await frames.views()).length > 0, "the screen pushed");
  });

  test("after the gateway restarts on the same port the page reconnects and draws again", async () => {
    const before = await gateway.createShell("before");
    await gateway.type(before, echoCommand("before the restart"));
    await openPage();
    await showsLine("before the restart", "the first drawing");

    const port = gateway.port;
    await gateway.stop();
    await until(async () => (await text("#socketState")) === "未连接", "the closed pill");
    assert.equal(await page.locator("#socketState").getAttribute("class"), "status offline");
    gateway = await setup.startGateway({ port });
    const restarted = await gateway.createShell("after");
    await gateway.type(restarted, echoCommand("after the restart"));

    await until(async () => (await text("#socketState")) === "已连接", "the reconnection");
    // The session the keys went to has gone: the new one is drawn, and takes the keys once tapped.
    await until(async () => (await page.locator(".story .terminal").textContent()).replace(/\u00a0/g, " ").includes("after the restart"),
      "the drawing after the restart");
    assert.equal(await page.locator(".story").getAttribute("data-session-id"), restarted);
    assert.equal(await text("#sessionIndex"), "窗口 0/1");
    await page.locator(".story .terminal").click();
    await until(async () => (await text("#sessionIndex")) === "窗口 1/1", "the story tapped chosen");
    await showsLine("after the restart", "the drawing of the story chosen");
  });

  test("a session that comes after the chosen one has gone is drawn, though no story is chosen", async () => {
    const first = await gateway.createShell("first");
    await gateway.type(first, echoCommand("in the first"));
    await openPage();
    await showsLine("in the first", "the first drawing");
    await gateway.request({ type: "close_session", session_id: first });
    await until(() => page.locator(".story").count().then((count) => count === 0), "no story left");
    const later = await gateway.createShell("later");
    await gateway.type(later, echoCommand("in the later one"));
    await until(async () => (await page.locator(".story .terminal").textContent()).replace(/\u00a0/g, " ").includes("in the later one"),
      "the later session drawn");
    assert.equal(await text("#sessionIndex"), "窗口 0/1");
  });

  test("after the screen is cleared, the output at the top of a screen taller than the phone is in view", async () => {
    const session = await gateway.createShell("cleared");
    // More rows than the phone shows, as a desktop pane gives the session.
    await gateway.request({ type: "resize", session_id: session, columns: 80, rows: 60 });
    // What `clear` sends: the cursor home and the screen erased.
    await gateway.type(session, 'i=0; while [ $i -lt 30 ]; do echo "before $i"; i=$((i+1)); done; ' +
      `printf '\\033[H\\033[2J'; ${echoCommand("after clear")}`);
    await openPage();
    await showsLine("after clear");
    const linesInView = () => page.locator(".story.active .terminal").evaluate((terminal) => {
      const box = terminal.getBoundingClientRect();
      return [...terminal.querySelectorAll(".line")].filter((line) => {
        const lineBox = line.getBoundingClientRect();
        return lineBox.top >= box.top - 0.5 && lineBox.bottom <= box.bottom + 0.5;
      }).map((line) => line.textContent.replace(/\u00a0/g, " ").trim());
    });
    const shown = await until(async () => {
      const lines = await linesInView();
      return lines.includes("after clear") ? lines : null;
    }, "the output after clear in view");
    await page.screenshot({ path: artifactPath("control_page_after_clear.png") });
    assert.match(shown.at(-1), /[$#]$/, `the prompt at the view's bottom: ${JSON.stringify(shown)}`);
  });

  test("a program that has ended: its story says so, and typing there shows the gateway's refusal", async () => {
    await gateway.createShell("ends");
    await openPage();
    await until(() => page.locator(".terminal .line").count().then((count) => count > 0), "the prompt");
    assert.equal(await page.locator(".story.active .story-state").count(), 0);
    await typeIntoPage([]);
    await page.keyboard.type("exit");
    await page.keyboard.press("Enter");
    await until(async () => (await page.locator(".story.active .story-state").count()) === 1,
      "the story to say the program has ended");
    assert.equal(await text(".story.active .story-state"), "断开");

    await typeIntoPage([]);
    await page.keyboard.type("ls");
    await until(() => page.locator(".story.active .notice").count(), "the refusal in the story");
    assert.equal(await text(".story.active .notice"), ENDED_REFUSAL);
    // Where the user sees it: within the stories' view, above the key rows.
    const [notice, stories] = await Promise.all([".story.active .notice", "#stories"].map((selector) =>
      page.locator(selector).boundingBox()));
    assert.ok(notice.y >= stories.y && notice.y + notice.height <= stories.y + stories.height,
      `the notice at ${notice.y} to ${notice.y + notice.height}, the stories' view ${stories.y} to ${stories.y + stories.height}`);
    await page.screenshot({ path: artifactPath("control_page_ended_program.png") });
  });

  test("a refusal goes to the ended story's own input, though a live story's input was answered just before", async () => {
    const live = await gateway.createShell("live");
    const ended = await gateway.createShell("ends");
    await openPage();
    await until(async () => (await page.locator(".story.active").getAttribute("data-session-id")) === ended, "the story to end active");
    await until(() => terminalText().then((content) => /\S/.test(content)), "the prompt drawn");
    await typeIntoPage([]);
    await page.keyboard.type("exit");
    await page.keyboard.press("Enter");
    await until(async () => (await page.locator(".story.active .story-state").count()) === 1, "the program ended");

    // The replies come together, as over a slow network: the live story's ack, then the refusal.
    const choose = async (id) => {
      await page.locator(`.story[data-session-id="${id}"] .terminal`).click();
      await until(async () => (await page.locator(".story.active").getAttribute("data-session-id")) === id, "the story tapped active");
      await typeIntoPage([]);
    };
    await choose(live);
    await frames.holdReplies(true);
    await frames.forget();
    await page.keyboard.type("a");
    await choose(ended);
    await page.keyboard.type("b");
    await until(async () => (await frames.received("ack")).some((ack) => ack.message === "input sent") &&
      (await frames.received("error")).length > 0, "both inputs answered");
    assert.deepEqual((await frames.sent("input")).map((message) => [message.session_id, message.data]), [[live, "a"], [ended, "b"]]);
    await frames.holdReplies(false);
    const notice = page.locator(`.story[data-session-id="${ended}"] .notice`);
    await until(() => notice.count(), "the refusal in the ended story");
    assert.equal(await notice.textContent(), ENDED_REFUSAL);
    assert.equal(await page.locator(`.story[data-session-id="${live}"] .notice`).count(), 0);
  });

  test("a tap on a terminal gives the input the focus, though the stories are built anew between the press and the release", async () => {
    const tapped = await gateway.createShell("tapped");
    await openPage();
    await until(async () => (await page.locator(".story.active").getAttribute("data-session-id")) === tapped, "the story active");
    const box = await until(() => page.locator(".story.active .terminal").boundingBox(), "the terminal's place");
    await page.evaluate(() => {
      document.activeElement.blur();
      document.addEventListener("mousedown", (event) => { window.pressed = event.target; }, { capture: true, once: true });
    });
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    // A new session's story: the stories are built anew under the pressed button.
    await gateway.createShell("added");
    await until(() => page.evaluate(() => window.pressed && !window.pressed.isConnected), "the pressed terminal replaced");
    await page.mouse.up();
    await typeIntoPage([]);
    assert.equal(await page.locator(".story.active").getAttribute("data-session-id"), tapped);
  });

  test("a closed session leaves nothing behind: its view, its terminal's place, its story's notice", async () => {
    const kept = await gateway.createShell("kept");
    const closed = await gateway.createShell("closed");
    await gateway.request({ type: "focus", session_id: closed });
    await openPage();
    await until(async () => (await page.locator(".story.active").getAttribute("data-session-id")) === closed, "the closed-to-be story active");
    await until(() => terminalText().then((content) => /\S/.test(content)), "the prompt drawn");
    await typeIntoPage([]);
    await page.keyboard.type("exit");
    await page.keyboard.press("Enter");
    await until(async () => (await page.locator(".story.active .story-state").count()) === 1, "the program ended");
    await typeIntoPage([]);
    await page.keyboard.type("x");
    await until(() => page.locator(".story.active .notice").count(), "the refusal in the story");
    // The names of the page's per-session records that still hold the session, whichever feature keeps them.
    const heldFor = (id) => page.evaluate((wanted) => Object.entries({ ...ControlTerminalRecords.sessionRecords(),
      ...ControlScroll.sessionRecords(), ...ControlNotices.sessionRecords() }).filter(
      ([, value]) => value.has(wanted)).map(([name]) => name).sort(), id);
    assert.deepEqual(await heldFor(closed), ["refusals", "terminalScroll", "views"]);

    await gateway.request({ type: "close_session", session_id: closed });
    await until(() => page.locator(".story").count().then((count) => count === 1), "one story left");
    await waitForPolls(1);
    assert.deepEqual(await heldFor(closed), []);
    await page.locator(`.story[data-session-id="${kept}"] .terminal`).click();
    await until(async () => (await heldFor(kept)).includes("views"), "the story left drawn");
  });

  test("copying a line the screen wrapped gives the line back whole, a wrap before a wide character too", async () => {
    const session = await gateway.createShell("wrap");
    await openPage();
    await until(() => page.locator(".terminal .line").count().then((count) => count > 0), "the prompt");
    const { columns } = (await gateway.request({ type: "snapshot", session_id: session, line_count: 1 })).terminal;
    for (const [name, goesOn] of Object.entries(GOES_ON)) {
      const copied = await copyWrappedLine(page, { columns, rowSelector: ".story.active .terminal .line", goesOn,
        type: (command) => gateway.type(session, command),
        // As the browser's own copy of a selection does.
        copy: () => page.evaluate(() => {
          const transfer = new DataTransfer();
          document.dispatchEvent(new ClipboardEvent("copy", { clipboardData: transfer, bubbles: true, cancelable: true }));
          return transfer.getData("text/plain");
        }) });
      assert.equal(copied.text, copied.printed, name);
    }
  });

  test("a closed active session passes its keys to no other, until a story is chosen", async () => {
    const folders = ["first", "second"].map((name) => fs.mkdtempSync(path.join(os.tmpdir(), `brovanthe-${name}-`)));
    try {
      const first = await gateway.createShell("first", folders[0]);
      const second = await gateway.createShell("second", folders[1]);
      await gateway.request({ type: "focus", session_id: first });
      await openPage();
      await until(async () => (await page.locator(".story.active").getAttribute("data-session-id")) === first, "the first story active");
      await typeIntoPage([]);
      await frames.forget();
      await page.keyboard.type("echo bu");
      await until(async () => (await frames.inputs()) === "echo bu", "the first half typed");
      await gateway.request({ type: "close_session", session_id: first });
      await until(() => page.locator(".story").count().then((count) => count === 1), "one story left");
      // Run in the other session, the rest of the line would make a file there.
      await page.keyboard.type("ild > rest-of-line");
      await page.keyboard.press("Enter");
      await waitForPolls(2);
      assert.deepEqual((await frames.sent("input")).filter((message) => message.session_id !== first), [],
        "the rest of the line sent to another session");
      assert.equal(await text("#sessionIndex"), "窗口 0/1");
      assert.equal(await page.locator(".story.active").count(), 0, "a story shown as having the keys");

      await page.locator(`.story[data-session-id="${second}"] .terminal`).click();
      await until(async () => (await page.locator(".story.active").getAttribute("data-session-id")) === second, "the story tapped active");
      await frames.forget();
      await typeIntoPage([]);
      await page.keyboard.type("touch chosen-after");
      await page.keyboard.press("Enter");
      await until(() => fs.existsSync(path.join(folders[1], "chosen-after")), "the line in the story chosen");
      assert.deepEqual((await frames.sent("input")).filter((message) => message.session_id !== second), []);
      assert.deepEqual(fs.readdirSync(folders[1]), ["chosen-after"], "the rest of the line ran in the other session");
    } finally {
      for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  test("in a desktop browser, Ctrl+C copies the mouse's selection and Ctrl+V pastes, sending no control character", async () => {
    const desktop = await launchBrowser(DESKTOP);
    try {
      const session = await gateway.createShell("copy");
      await gateway.type(session, echoCommand("words to copy"));
      const tab = await desktop.context.newPage();
      tab.setDefaultTimeout(WAIT_LIMIT_MS);
      const tabFrames = await FrameRecorder.install(tab);
      await desktop.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: gateway.url("/").slice(0, -1) });
      await tab.goto(gateway.url("/"));
      // The page draws the terminal anew for each change, and a selection goes with the rows it was in:
      // the words are selected once the shell's prompt is drawn after them, and again if a late change
      // (a story scrolled into place) took the drag elsewhere.
      await until(async () => {
        const texts = (await tab.locator(".story.active .terminal .line").allTextContents()).map((text) => text.trimEnd());
        const at = texts.findIndex((text) => /^words\sto\scopy$/.test(text));
        return at >= 0 && /[$#]$/.test(texts[at + 1] ?? "");
      }, "the prompt drawn after the words");
      const row = tab.locator(".story.active .terminal .line", { hasText: /^words\sto\scopy\s*$/ });
      await until(async () => {
        const box = await row.boundingBox();
        if (!box) return false;
        await tab.mouse.move(box.x + 1, box.y + box.height / 2);
        await tab.mouse.down();
        await tab.mouse.move(box.x + 200, box.y + box.height / 2, { steps: 5 });
        await tab.mouse.up();
        return tab.evaluate(() => window.getSelection().toString().startsWith("words"));
      }, "the selection");
      await tabFrames.forget();
      await tab.keyboard.press("Control+C");
      await until(async () => (await tab.evaluate(() => navigator.clipboard.readText())).startsWith("words to"), "the words copied");
      await tab.evaluate(() => navigator.clipboard.writeText("echo pasted"));
      await tab.keyboard.press("Control+V");
      await until(async () => (await tabFrames.inputs()) === "echo pasted", "the clipboard pasted");
      assert.deepEqual((await tabFrames.sent("input")).map((message) => [message.session_id, message.data, message.paste === true]),
        [[session, "echo pasted", true]]);
    } finally {
      await desktop.close();
    }
  });

  test("scrolling to the top asks for earlier lines; a lost reply does not stop the watching", async () => {
    const session = await gateway.createShell("long");
    await gateway.type(session, 'i=0; while [ $i -lt 400 ]; do echo "line $i"; i=$((i+1)); done\r');
    await openPage();
    await showsLine("line 399", "the newest lines");
    // Once the shell is idle the tail stays where it is.
    const lastTail = (await frames.sent("watch")).at(-1);
    assert.equal(lastTail.start_line, null);
    assert.equal(lastTail.line_count, 160);
    const offset = await until(async () => {
      const last = (await frames.views()).at(-1);
      return last.line_offset > 200 && last.line_offset;
    }, "the tail pushed");
    assert.ok(offset > 200, `the tail starts at line ${offset}`);

    await frames.holdHistory(true);
    const pageLines = await page.locator(".terminal").evaluate((element) => {
      const lineHeight = parseFloat(getComputedStyle(element).lineHeight);
      return Math.max(24, Math.ceil(element.clientHeight / lineHeight) + 6);
    });
    await page.locator(".terminal").evaluate((element) => { element.scrollTop = 0; });
    const historyRequest = await until(async () => (await frames.held("watch"))[0], "a request for earlier lines");
    const firstShown = Math.max(0, offset - pageLines);
    assert.equal(historyRequest.start_line, firstShown);
    assert.equal(historyRequest.line_count, 160 + (offset - firstShown));

    // While that request is outstanding the page asks for nothing more.
    const watchesBefore = await frames.count("watch");
    await waitForPolls(1);
    assert.equal(await frames.count("watch"), watchesBefore);
    assert.equal((await frames.held("watch")).length, 1);

    // The reply is lost with the connection; the new connection watches the screen again.
    await frames.holdHistory(false);
    await frames.dropConnection();
    await until(async () => (await frames.count("watch")) > watchesBefore, "a watch after the reconnection");

    // Answered this time: the earlier lines are drawn above, the view on their last screenful. The view
    // is still at the top, so it takes a turn of the wheel upwards.
    const terminalBox = await page.locator(".terminal").boundingBox();
    await page.mouse.move(terminalBox.x + terminalBox.width / 2, terminalBox.y + terminalBox.height / 2);
    await page.mouse.wheel(0, -200);
    const earlier = await until(async () => (await frames.views()).find(
      (view) => view.line_offset === firstShown), "the earlier lines");
    const firstLine = earlier.plain_text.split("\n")[0].trim();
    assert.match(firstLine, /^line \d+$/);
    await showsLine(firstLine, "the earlier lines drawn");
    const view = await page.locator(".terminal").evaluate((element) => ({
      top: element.scrollTop, bottom: element.scrollHeight - element.clientHeight,
    }));
    assert.ok(view.top > 0 && view.top < view.bottom, `the view jumped to ${view.top} of ${view.bottom}`);
  });
});

// Whether the active story's terminal shows text on the screenshot.
async function terminalHasInk(pngFile) {
  const box = await page.locator(".story.active .terminal").boundingBox();
  return screenshotHasInk(setup.browser.context, pngFile, box, { scale: PHONE.deviceScaleFactor, background: [12, 18, 24] });
}
