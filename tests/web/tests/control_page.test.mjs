// The control page on a phone, against a gateway that answers /ws.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, afterEach, before, beforeEach, describe, test } from "node:test";

import { FakeGateway } from "../support/fake_gateway.mjs";
import { GatewayClient } from "../support/gateway_client.mjs";
import { artifactPath, launchBrowser, PHONE, servedPage, until } from "../support/browser.mjs";

const controlPage = servedPage("control");
let browser;
let gateway;
let page;
let dialogs;

before(async () => {
  browser = await launchBrowser(PHONE);
});

after(async () => {
  await browser.close();
});

beforeEach(async () => {
  gateway = new FakeGateway(controlPage);
  await gateway.start();
  page = await browser.context.newPage();
  page.setDefaultTimeout(5000);
  dialogs = [];
  page.on("dialog", async (dialog) => {
    dialogs.push(dialog.message());
    await dialog.dismiss();
  });
});

afterEach(async () => {
  await page.close();
  await gateway.stop();
});

async function openPage() {
  await page.goto(gateway.url("/"));
  await until(() => page.locator("#socketState").textContent().then((text) => text === "已连接"), "connection");
}

const text = (selector) => page.locator(selector).first().textContent();
// Terminal cells hold no-break spaces where the screen has blanks.
const terminalText = () => page.locator(".story.active .terminal").textContent().then((content) =>
  content.replace(/\u00a0/g, " "));
const inputs = () => gateway.sent("input").map((message) => message.data).join("");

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
  const start = gateway.sent("workspace").length;
  await until(() => gateway.sent("workspace").length >= start + count, `${count} polls`);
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
    assert.equal(gateway.sent("focus").length, 0);
    assert.equal(gateway.sent("snapshot").length, 0);
  });

  test("two sessions: swiping to the second focuses it; screenshot kept", async () => {
    const first = gateway.addSession({ title: "first", history: ["first session output"] });
    const second = gateway.addSession({ title: "second", history: ["second session output"] });
    gateway.activeId = first.id;
    await openPage();
    await until(() => page.locator(".story").count().then((count) => count === 2), "two stories");
    await until(async () => (await text("#sessionIndex")) === "窗口 1/2", "the first story active");
    await until(() => page.locator(".story.active .terminal .line").count().then((count) => count > 0),
      "the first terminal drawn");
    assert.equal(await text(".story.active .story-seq"), "1/2");

    const shot = artifactPath("control_page_two_sessions.png");
    await page.screenshot({ path: shot });
    assert.ok(fs.statSync(shot).size > 0);
    assert.ok(await terminalHasInk(shot), "the terminal area of the screenshot is blank");

    await until(async () => {
      if (gateway.sent("focus").some((message) => message.session_id === second.id)) return true;
      await swipeUp();
      return false;
    }, "a focus for the second session");
    await until(async () => (await text("#sessionIndex")) === "窗口 2/2", "the pill to read 窗口 2/2");
    assert.equal(await page.locator(".story.active").getAttribute("data-session-id"), second.id);
    assert.equal(await text(".story.active .footer .hint:last-child"), "当前窗口");
  });

  test("typed text, Enter and the special keys send the terminal's bytes", async () => {
    gateway.addSession({ title: "sh" });
    await openPage();
    await until(() => page.locator(".terminal .line").count().then((count) => count > 0), "the prompt");

    await typeIntoPage([]);
    await page.keyboard.type("echo hi");
    await page.keyboard.press("Enter");
    await until(() => inputs() === "echo hi\r", "echo hi and a carriage return");
    await until(() => page.locator(".terminal .line").evaluateAll(
      (lines) => lines.some((line) => line.textContent.replace(/\u00a0/g, " ").trim() === "hi")), "hi drawn");

    gateway.received.length = 0;
    await page.evaluate(() => {
      window.cancelledKeys = [];
      document.getElementById("sink").addEventListener("keydown", (event) => {
        if (event.ctrlKey && event.key.length === 1) window.cancelledKeys.push([event.key, event.defaultPrevented]);
      });
    });
    await typeIntoPage(["Control+C", "ArrowUp", "ArrowDown", "ArrowRight", "ArrowLeft", "Backspace", "Tab",
      "Escape", "Control+1"]);
    await until(() => inputs() === "\x03\x1b[A\x1b[B\x1b[C\x1b[D\b\t\x1b", "the key bytes");
    // Ctrl with a key that is not a letter keeps its default action.
    assert.deepEqual(await page.evaluate(() => window.cancelledKeys), [["C", true], ["1", false]]);
  });

  test("a paste sends the pasted text", async () => {
    gateway.addSession({ title: "sh" });
    await openPage();
    await until(() => page.locator(".terminal .line").count().then((count) => count > 0), "the prompt");
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.setData("text/plain", "pasted words");
      document.getElementById("sink").dispatchEvent(new InputEvent("beforeinput", {
        inputType: "insertFromPaste", dataTransfer: transfer, bubbles: true, cancelable: true,
      }));
    });
    await until(() => inputs() === "pasted words", "the pasted text");
  });

  test("texts from the server are shown as text, never as HTML", async () => {
    const hostile = "<img src=x onerror=alert(1)>";
    const session = gateway.addSession({ title: "sh", command: `sh -c "${hostile}"`, cwd: `/tmp/${hostile}` });
    await openPage();
    await until(() => page.locator(".story").count().then((count) => count === 1), "the story");

    const client = await GatewayClient.open(gateway.url("/ws").replace("http:", "ws:"));
    const reply = await client.request({ type: "rename", session_id: session.id, title: hostile });
    client.close();
    assert.equal(reply.type, "session");
    session.write(`echo ${hostile}\r`);

    await until(async () => (await text(".story-title")) === hostile, "the literal title");
    const values = await page.locator(".meta-value").allTextContents();
    assert.deepEqual(values, [`sh -c "${hostile}"`, hostile, `/tmp/${hostile}`]);
    await until(() => terminalText().then((content) => content.includes(hostile)),
      "the literal terminal text");
    assert.equal(await page.locator("#stories img").count(), 0);
    assert.deepEqual(dialogs, []);
  });

  test("polling sends no more focus than one per poll and one per change of the active story", async () => {
    const first = gateway.addSession({ title: "first" });
    gateway.addSession({ title: "second" });
    gateway.activeId = first.id;
    await openPage();
    const startWorkspace = gateway.sent("workspace").length;
    const startFocus = gateway.sent("focus").length;
    await waitForPolls(10);
    const polls = gateway.sent("workspace").length - startWorkspace;
    const focus = gateway.sent("focus").length - startFocus;
    // One focus per poll; the page chose its active story before this count began.
    assert.ok(focus <= polls + 1, `${focus} focus frames for ${polls} polls`);
    assert.ok(focus >= polls - 1, `${focus} focus frames for ${polls} polls: the page stopped focusing`);
    assert.ok(gateway.sent("focus").every((message) => message.session_id === first.id));
    assert.ok(gateway.sent("snapshot").length <= 3 * (polls + 2), "snapshot requests answer each other");
  });

  test("after the gateway restarts on the same port the page reconnects and draws again", async () => {
    gateway.addSession({ title: "before", history: ["before the restart"] });
    await openPage();
    await until(() => terminalText().then((content) => content.includes("before the restart")),
      "the first drawing");

    await gateway.stop();
    await until(async () => (await text("#socketState")) === "未连接", "the closed pill");
    assert.equal(await page.locator("#socketState").getAttribute("class"), "status offline");
    const restarted = gateway.replaceSessions([{ title: "after", history: ["after the restart"] }])[0];
    await gateway.start();

    await until(async () => (await text("#socketState")) === "已连接", "the reconnection");
    await until(() => terminalText().then((content) => content.includes("after the restart")),
      "the drawing after the restart");
    assert.equal(await page.locator(".story").getAttribute("data-session-id"), restarted.id);
    assert.equal(await text("#sessionIndex"), "窗口 1/1");
  });

  test("scrolling to the top asks for earlier lines; a lost reply does not stop the polling", async () => {
    const history = Array.from({ length: 400 }, (_, index) => `line ${index}`);
    const session = gateway.addSession({ title: "long", history });
    await openPage();
    await until(() => terminalText().then((content) => content.includes("line 399")),
      "the newest lines");
    const lastTail = gateway.sent("snapshot").at(-1);
    assert.equal(lastTail.start_line, null);
    assert.equal(lastTail.line_count, 160);

    gateway.withholdHistory = true;
    const pageLines = await page.locator(".terminal").evaluate((element) => {
      const lineHeight = parseFloat(getComputedStyle(element).lineHeight);
      return Math.max(24, Math.ceil(element.clientHeight / lineHeight) + 6);
    });
    await page.locator(".terminal").evaluate((element) => { element.scrollTop = 0; });
    const historyRequest = await until(
      () => gateway.sent("snapshot").find((message) => message.start_line !== null), "a request for earlier lines");
    const offset = session.lines.length - 160;
    assert.equal(historyRequest.start_line, Math.max(0, offset - pageLines));
    assert.equal(historyRequest.line_count, 160 + (offset - Math.max(0, offset - pageLines)));

    // While that request is outstanding the polls focus but ask for no snapshot.
    const snapshotsBefore = gateway.sent("snapshot").length;
    await waitForPolls(3);
    assert.equal(gateway.sent("snapshot").length, snapshotsBefore);

    // The reply is lost with the connection; the new connection polls the screen again.
    gateway.withholdHistory = false;
    await gateway.stop();
    await gateway.start();
    await until(() => gateway.sent("snapshot").length > snapshotsBefore, "snapshots after the reconnection");

    // Answered this time: the earlier lines are drawn above, the view on their last screenful. The view
    // is still at the top, so it takes a turn of the wheel upwards.
    const terminalBox = await page.locator(".terminal").boundingBox();
    await page.mouse.move(terminalBox.x + terminalBox.width / 2, terminalBox.y + terminalBox.height / 2);
    await page.mouse.wheel(0, -200);
    const firstShown = Math.max(0, offset - pageLines);
    await until(() => terminalText().then((content) => content.includes(`line ${firstShown} `)), "the earlier lines");
    const view = await page.locator(".terminal").evaluate((element) => ({
      top: element.scrollTop, bottom: element.scrollHeight - element.clientHeight,
    }));
    assert.ok(view.top > 0 && view.top < view.bottom, `the view jumped to ${view.top} of ${view.bottom}`);
  });
});

// Counts pixels inside the terminal of the screenshot that differ from the terminal's background.
async function terminalHasInk(pngFile) {
  const box = await page.locator(".story.active .terminal").boundingBox();
  const scale = PHONE.deviceScaleFactor;
  const probe = await browser.context.newPage();
  try {
    const dataUrl = `data:image/png;base64,${fs.readFileSync(pngFile).toString("base64")}`;
    return await probe.evaluate(async ({ dataUrl, box, scale }) => {
      const image = new Image();
      image.src = dataUrl;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(Math.round(box.x * scale), Math.round(box.y * scale),
        Math.round(box.width * scale), Math.round(box.height * scale)).data;
      let ink = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        const distance = Math.abs(pixels[i] - 6) + Math.abs(pixels[i + 1] - 16) + Math.abs(pixels[i + 2] - 25);
        if (distance > 120) ink += 1;
      }
      return ink > 200;
    }, { dataUrl, box, scale });
  } finally {
    await probe.close();
  }
}
