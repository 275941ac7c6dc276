// The desktop page in a desktop-sized browser, served by the real gateway with real `sh` sessions and
// the fake desktop side (its game platform account signs a user in; its desktop states are set here):
// the panes, the page as a browser tab meets it (no native window), and its toolbar at the window's widths.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

import { artifactPath, DESKTOP, until } from "../support/browser.mjs";
import { dragScrollBar, numberedLinesDrawnInView } from "../support/numbered_lines.mjs";
import { pageTests } from "../support/page_tests.mjs";
import { screenshotHasInk } from "../support/screenshot_ink.mjs";
import { copyWrappedLine, GOES_ON } from "../support/wrapped_line.mjs";

const HOSTILE = "<img src=x onerror=alert(1)>";
// What a pane says when the gateway refused what was typed into its ended program.
const ENDED_REFUSAL = { zh: "未发送：程序已结束", en: "Not sent: the program has ended" };
const ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Ada" };
// An account name long enough to crowd the toolbar at the window's smallest width.
const LONG_ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Augusta Ada King-Noel, Countess of Lovelace and Baroness of Ockham" };
const setup = pageTests(DESKTOP);
let gateway;
let page;
let frames;
let problems;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "brovanthe-desktop-"));

after(() => {
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A page of its own with the frames recorder; `ipc` records the window messages as the native window
// would receive them. Page errors and alert() calls are collected in `problems`.
async function newDesktopPage({ ipc }) {
  const prepare = ipc ? (opened) => opened.addInitScript(() => {
    window.windowMessages = [];
    window.ipc = { postMessage: (message) => window.windowMessages.push(message) };
  }) : null;
  ({ page, frames, problems } = await setup.newPage({ url: gateway.url("/desktop"), prepare }));
}

const windowMessages = () => page.evaluate(() => window.windowMessages.filter((message) => !/^mouse(down|move):/.test(message)));
const paneLines = (sessionId) => page.locator(`.terminal[data-focus="${sessionId}"] .terminal-row`).evaluateAll(
  (rows) => rows.map((row) => row.textContent.trim()));
// A PNG of 8×6 px with a transparent half, as a Blob in the page.
const pngWithTransparency = () => page.evaluateHandle(() => {
  const canvas = document.createElement("canvas");
  canvas.width = 8;
  canvas.height = 6;
  canvas.getContext("2d").fillRect(0, 0, 4, 6);
  return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
});
// A paste into the focused element as the keyboard gives it: `text`, and the PNG above when `image`.
async function pasteIntoFocus({ text = null, image = false }) {
  const png = image ? await pngWithTransparency() : null;
  await page.evaluate(({ pasted, blob }) => {
    const transfer = new DataTransfer();
    if (pasted !== null) transfer.setData("text/plain", pasted);
    if (blob) transfer.items.add(new File([blob], "shot.png", { type: "image/png" }));
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
  }, { pasted: text, blob: png });
}
const paneShows = (sessionId, wanted, what) =>
  until(() => paneLines(sessionId).then((lines) => lines.includes(wanted)), what ?? `the line "${wanted}"`);

// A command whose output, unlike the command line the shell echoes, reads `words`.
function echoCommand(words) {
  const middle = Math.ceil(words.length / 2);
  return `echo '${words.slice(0, middle)}''${words.slice(middle)}'\r`;
}

// Lets whatever was under way end, `rounds` times over: the replies to the page's requests (a ping's
// answer comes after them) and the views pushed meanwhile, then the page's drawing, its size sync and
// its requests after typing, which may ask for more.
async function settle(rounds) {
  for (let round = 0; round < rounds; round += 1) {
    const pongs = async () => (await frames.received("ack")).filter((ack) => ack.message === "pong").length;
    const before = await pongs();
    await page.evaluate(() => DesktopFrame.send({ type: "ping" }));
    await until(async () => (await pongs()) > before, "the ping's answer");
    await until(() => page.evaluate(() => DesktopPanes.settled() && DesktopInput.sessionRecords().inputWatchTimers.size === 0),
      "the page settled");
  }
}

async function focusPane(sessionId) {
  await page.locator(`.card[data-session-id="${sessionId}"] .card-head .label`).click();
  await until(() => page.evaluate(() => document.activeElement && document.activeElement.id === "sink"), "the sink focused");
  await until(async () => (await page.locator(".card.active").getAttribute("data-session-id")) === sessionId, "the active pane");
}

describe("desktop page", () => {
  test("sign-in gate: the frame stays hidden until the platform signs the user in", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT });
    const session = await gateway.createShell("sh");
    await newDesktopPage({ ipc: true });
    await until(() => page.locator("#velmoraLoginModal.open").count(), "the sign-in screen");
    assert.equal(await page.locator(".app").isVisible(), false);
    assert.equal(await page.locator("#velmoraLoginTitle").textContent(), "登录 Velmora 游戏开发平台",
      "a browser tab gets the boot script's texts");
    await page.screenshot({ path: artifactPath("desktop_page_sign_in.png") });

    // A password pasted or paged in a field stays there: it never reaches the (active) session.
    await until(async () => (await frames.views()).length > 0, "the hidden pane's first view");
    assert.equal(await frames.count("resize"), 0, "a hidden pane has no size to report");
    const fieldKeys = await page.evaluate(() => {
      const field = document.getElementById("velmoraPassword");
      field.focus();
      const transfer = new DataTransfer();
      transfer.setData("text/plain", "secret");
      const paste = new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true });
      field.dispatchEvent(paste);
      const home = new KeyboardEvent("keydown", { key: "Home", bubbles: true, cancelable: true });
      field.dispatchEvent(home);
      return [paste.defaultPrevented, home.defaultPrevented];
    });
    assert.deepEqual(fieldKeys, [false, false]);
    await page.locator("#velmoraPassword").press("PageUp");
    await page.locator("#velmoraPassword").press("End");
    // Keys typed on the screen outside its fields are not a session's either.
    await page.mouse.click(5, 400);
    await page.keyboard.type("ab");
    await page.keyboard.press("Enter");
    assert.deepEqual(await frames.sent("input"), [], "nothing typed into the session");

    await page.locator("#velmoraLoginClose").click();
    assert.deepEqual(await windowMessages(), ["close"]);

    await page.fill("#velmoraUserId", ACCOUNT.id);
    await page.fill("#velmoraPassword", "wrong");
    await page.click("#velmoraLogin");
    await until(async () => (await page.locator("#velmoraLoginStatus").textContent()) === "账号或密码错误", "the refusal");
    assert.equal(await page.locator(".app").isVisible(), false);

    // Enter in a field signs in as the button does.
    await page.fill("#velmoraPassword", ACCOUNT.password);
    const login = page.waitForRequest((request) => request.url().endsWith("/api/velmora/login"));
    await page.press("#velmoraPassword", "Enter");
    assert.deepEqual((await login).postDataJSON(), { id: ACCOUNT.id, password: ACCOUNT.password });
    await page.locator(".app").waitFor({ state: "visible" });
    // The screen closes once the user's games are loaded, a request after the sign-in's own.
    await until(async () => (await page.locator("#velmoraLoginModal.open").count()) === 0, "the sign-in screen closed");
    assert.equal(await page.locator("#velmoraLoginButton").textContent(), ACCOUNT.name);
    assert.equal(await page.locator("#velmoraLoginButton").getAttribute("title"), `当前账号：${ACCOUNT.name}`);
    await until(() => page.locator(`.card[data-session-id="${session}"]`).count(), "the pane");
    assert.deepEqual(await frames.sent("input"), [], "the Enter that signed in reached no session");

    // Signing out leaves no password in the screen for the next user.
    await page.click("#velmoraLogoutButton");
    await until(() => page.locator("#velmoraLoginModal.open").count(), "the sign-in screen again");
    assert.equal(await page.inputValue("#velmoraPassword"), "");
    assert.equal(await page.inputValue("#velmoraUserId"), ACCOUNT.id, "the account name stays");
    assert.deepEqual(problems, []);
  });

  test("two live panes: text, typing, the key table, resize, window messages and server texts", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const keysFile = path.join(scratch, "keys");
    const first = await gateway.createShell("first");
    const second = await gateway.createShell(HOSTILE);
    await gateway.type(first, echoCommand("first pane output"));
    await gateway.type(second, 'i=0; while [ $i -lt 30 ]; do printf "\\033[3$((i % 7 + 1))mcolour line $i\\033[0m\\n"; i=$((i+1)); done\r');
    await gateway.setWindowStates([{ session_id: first, phase: "active", label: "运行中", display_title: "Game One", detail: HOSTILE }]);
    await newDesktopPage({ ipc: true });

    await paneShows(first, "first pane output");
    await paneShows(second, "colour line 29");
    // The sizes reported while the frame was still hidden did not cut the lines typed before.
    await until(async () => (await paneLines(first)).some((line) => line.endsWith("echo 'first pan''e output'")), "the whole command line");
    assert.equal(await page.locator(".card").count(), 2);
    const [firstBox, secondBox] = await Promise.all([first, second].map((id) => page.locator(`.card[data-session-id="${id}"]`).boundingBox()));
    assert.ok(firstBox.x + firstBox.width <= secondBox.x, "side by side");

    // Server texts stay text: the session title, the window state's detail and the status pill.
    await until(async () => (await page.locator(`.card[data-session-id="${first}"] .label`).textContent()) === "Game One", "the display title");
    assert.equal(await page.locator(`.card[data-session-id="${second}"] .label`).textContent(), HOSTILE);
    assert.equal(await page.locator(`.card[data-session-id="${first}"] .detail-text`).textContent(), HOSTILE);
    assert.equal(await page.locator(`.card[data-session-id="${first}"] .phase`).getAttribute("class"), "phase active");
    assert.equal(await page.locator(`.card[data-session-id="${second}"] .phase`).textContent(), "观察中");
    assert.equal(await page.locator("#grid img").count(), 0);
    // The pill's look follows the phase code, whatever words the label holds.
    await gateway.setWindowStates([{ session_id: first, phase: "attention", label: "Game One", display_title: "Game One" }]);
    await until(async () => (await page.locator(`.card[data-session-id="${first}"] .phase`).getAttribute("class")) ===
      "phase attention", "the pill of the attention phase");

    const shot = artifactPath("desktop_page_two_panes.png");
    await page.screenshot({ path: shot });
    assert.ok(await terminalHasInk(shot, second), "the terminal area of the screenshot is blank");
    // The pane has the terminal's default background, so a default cell shows no band behind its text.
    const backgrounds = await page.locator(`.card[data-session-id="${first}"]`).evaluate((card) => [".card-body", ".terminal",
      ".terminal-cell"].map((selector) => getComputedStyle(card.querySelector(selector)).backgroundColor));
    assert.deepEqual(backgrounds, ["rgb(12, 18, 24)", "rgb(12, 18, 24)", "rgb(12, 18, 24)"]);

    // Each pane's measured size reached its session, and the session's columns followed.
    for (const id of [first, second]) {
      const measured = await page.locator(`.terminal[data-focus="${id}"]`).evaluate((terminal) => {
        const cell = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--measured-term-cell-width"));
        return Math.max(20, Math.floor((terminal.clientWidth - 28) / cell) - 1);
      });
      await until(async () => (await frames.sent("resize")).some((message) => message.session_id === id && message.columns === measured),
        "a resize with the measured columns");
      await until(async () => (await gateway.request({ type: "snapshot", session_id: id, line_count: 1 })).terminal.columns === measured,
        "the session's columns");
    }

    await focusPane(first);
    await page.keyboard.type("echo hi");
    await page.keyboard.press("Enter");
    await paneShows(first, "hi", "hi drawn");
    // A pane that follows its newest lines is watched there already: typing asks for no whole view.
    await settle(1);
    const watches = await frames.count("watch");
    await page.keyboard.type(echoCommand("typed on"));
    await paneShows(first, "typed on");
    await settle(1);
    assert.equal(await frames.count("watch"), watches);

    // In raw mode a full-screen program stores the bytes it reads, as the session received them; the
    // paging keys at the ends of the history are its own.
    await page.keyboard.type(`printf '\\033[?1049h'; stty raw -echo; echo RE''ADY; head -c 31 > ${keysFile}; ` +
      "stty sane; printf '\\033[?1049l'; echo GOT''IT");
    await page.keyboard.press("Enter");
    await paneShows(first, "READY", "the terminal in raw mode");
    const keys = ["Control+C", "ArrowUp", "ArrowDown", "ArrowRight", "ArrowLeft", "Delete", "PageUp", "PageDown",
      "Home", "End"];
    for (const key of keys) {
      const sent = await frames.count("input");
      await page.keyboard.press(key);
      await until(async () => (await frames.count("input")) > sent, `the bytes of ${key}`);
    }
    await paneShows(first, "GOTIT", "the command to end");
    assert.equal(fs.readFileSync(keysFile, "latin1"),
      "\x03\x1b[A\x1b[B\x1b[C\x1b[D\x1b[3~\x1b[5~\x1b[6~\x1b[H\x1b[F");

    // Title bar: a click, a drag press and a double click in the drag region, then the buttons.
    await page.evaluate(() => { window.windowMessages.length = 0; });
    await page.click("#minBtn");
    await page.click("#maxBtn");
    await page.locator(".drag-region").dblclick({ position: { x: 120, y: 10 } });
    await page.click("#closeBtn");
    assert.deepEqual(await windowMessages(), ["minimize", "maximize", "drag_window", "maximize", "close"]);
    assert.deepEqual(problems, []);
  });

  test("a pane narrowed by a second pane gets its long lines back whole when the second closes", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const first = await gateway.createShell("first");
    await newDesktopPage({ ipc: false });
    const sessionColumns = async (id) => (await gateway.request({ type: "snapshot", session_id: id, line_count: 1 })).terminal.columns;
    await until(async () => (await frames.sent("resize")).some((message) => message.session_id === first), "the pane's size");
    await until(async () => (await sessionColumns(first)) === (await frames.sent("resize")).at(-1).columns, "the session's columns");
    const wide = await sessionColumns(first);
    // Printed by the shell, so the command line it echoes does not read the same.
    const line = Array.from({ length: wide - 4 }, (_, i) => String.fromCharCode(97 + (i % 26))).join("");
    await gateway.type(first, `printf '%s\\n' ${line.slice(0, 10)}''${line.slice(10)}\r`);
    await paneShows(first, line, "the long line");

    const second = await gateway.createShell("second");
    await until(() => page.locator(".card").count().then((count) => count === 2), "two panes");
    await until(async () => (await sessionColumns(first)) < line.length, "the first pane narrowed");
    await paneShows(first, line.slice(0, await sessionColumns(first)), "the line wrapped");

    await gateway.request({ type: "close_session", session_id: second });
    await until(() => page.locator(".card").count().then((count) => count === 1), "one pane");
    await until(async () => (await sessionColumns(first)) === wide, "the first pane as wide as before");
    await paneShows(first, line, "the long line whole again");
    assert.deepEqual(problems, []);
  });

  test("selection survives redraws; Ctrl+C copies it; a pasted image is stored and its path typed", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("sh", scratch);
    await gateway.type(session, echoCommand("select these words"));
    await setup.allowClipboard(gateway);
    await newDesktopPage({ ipc: false });
    await paneShows(session, "select these words");
    await focusPane(session);

    const row = page.locator(".terminal-row", { hasText: /^select these words\s*$/ });
    // A redraw may replace the row while it is measured: measure again until it holds.
    const box = await until(() => row.boundingBox(), "the row's place on the page");
    await page.mouse.move(box.x + 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 60, box.y + box.height / 2, { steps: 5 });
    await page.mouse.move(box.x + 170, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    const selected = () => page.evaluate(() => window.getSelection().toString());
    assert.match(await selected(), /^select these/);

    // Output arrives and is pushed; the selection stays.
    await gateway.type(session, echoCommand("later output"));
    await until(async () => (await frames.views()).some((view) => (view.plain_text ?? "").split("\n").includes("later output")),
      "the output pushed");
    await settle(1);
    assert.match(await selected(), /^select these/);
    assert.equal(await page.evaluate(() => window.getSelection().anchorNode.isConnected), true);

    await frames.forget();
    await page.keyboard.press("Control+C");
    await until(async () => (await page.evaluate(() => navigator.clipboard.readText())).startsWith("select these"), "the copied text");
    assert.equal(await frames.count("input"), 0, "Ctrl+C with a selection sends no 0x03");

    // Clearing the selection releases the held drawing.
    await page.evaluate(() => window.getSelection().removeAllRanges());
    await paneShows(session, "later output");

    // A PNG with transparency pasted into the focused terminal.
    await focusPane(session);
    await pasteIntoFocus({ image: true });
    const stored = await until(async () => (await frames.received("image_stored"))[0], "the stored image");
    assert.equal(stored.session_id, session);
    assert.ok(stored.path.startsWith(path.join(scratch, ".brovanthe-uploads")), stored.path);
    const upload = (await frames.sent("upload_image"))[0];
    assert.equal(upload.file_name, "shot.png");
    const jpeg = fs.readFileSync(stored.path);
    assert.deepEqual([...jpeg.subarray(0, 3)], [0xff, 0xd8, 0xff], "a JPEG file");
    await until(async () => (await frames.inputs()) === `"${stored.path}"`, "the quoted path typed");
    assert.deepEqual(problems, []);
  });

  test("a drag selecting in one pane holds that pane's drawing only", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const held = await gateway.createShell("held", scratch);
    const other = await gateway.createShell("other", scratch);
    await gateway.type(held, echoCommand("select these words"));
    await gateway.type(other, echoCommand("other pane"));
    await newDesktopPage({ ipc: false });
    await paneShows(held, "select these words");
    await paneShows(other, "other pane");

    const box = await until(() => page.evaluate((id) => {
      const row = [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-row`)]
        .find((candidate) => candidate.textContent.trim() === "select these words");
      const rect = row && row.getBoundingClientRect();
      return rect && { x: rect.x, y: rect.y, height: rect.height };
    }, held), "the row's place on the page");
    await page.mouse.move(box.x + 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 60, box.y + box.height / 2, { steps: 5 });
    await gateway.type(other, echoCommand("drawn beside the drag"));
    await gateway.type(held, echoCommand("held back"));
    // The shells' output first, which a loaded machine may take longer to bring than the page to show.
    await gateway.shows(other, "drawn beside the drag");
    await gateway.shows(held, "held back");
    await paneShows(other, "drawn beside the drag");
    await until(async () => (await frames.views()).some((view) => (view.plain_text ?? "").split("\n").includes("held back")),
      "the held pane's output pushed");
    assert.ok(!(await paneLines(held)).includes("held back"), "the pane of the drag waits for it to end");
    await page.mouse.up();
    await page.evaluate(() => window.getSelection().removeAllRanges());
    await paneShows(held, "held back");
    assert.deepEqual(problems, []);
  });

  test("an image whose upload is refused, or whose reply is lost with the connection, leaves nothing before the next image's path", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("sh", scratch);
    await newDesktopPage({ ipc: true });
    await until(() => page.locator(`.card[data-session-id="${session}"]`).count(), "the pane");
    await focusPane(session);
    // The window's paste of text and an image, which goes after a space; the gateway cannot read it.
    const pasteTextAndUnreadableImage = (text) => page.evaluate(({ id, pasted }) => window.__desktopPasteFromNative(
      { session_id: id, text: pasted, jpg_base64: btoa("not a jpeg") }), { id: session, pasted: text });
    const pasteImageAlone = async (what) => {
      await frames.forget();
      await pasteIntoFocus({ image: true });
      const stored = await until(async () => (await frames.received("image_stored"))[0], `${what}: the stored image`);
      await until(async () => (await frames.inputs()).length > 0, `${what}: the image's path typed`);
      assert.equal(await frames.inputs(), `"${stored.path}"`, what);
    };

    await frames.forget();
    await pasteTextAndUnreadableImage("refused");
    await until(async () => (await frames.received("error")).length > 0, "the upload refused");
    await pasteImageAlone("after a refused upload");

    await frames.forget();
    await frames.holdReplies(true);
    await pasteTextAndUnreadableImage("lost");
    await until(async () => (await frames.received("error")).length > 0, "the upload's reply, held");
    await frames.dropConnection();
    await frames.loseHeldReplies();
    await until(() => page.evaluate(() => window.brovantheFrames.sockets.at(-1).readyState === WebSocket.OPEN), "the page connected again");
    await pasteImageAlone("after an upload whose reply was lost");
    assert.deepEqual(problems, []);
  });

  test("pastes reach a program that turned bracketed paste on between the paste's marks; typed keys never", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("sh", scratch);
    await newDesktopPage({ ipc: true });
    await until(() => page.locator(`.card[data-session-id="${session}"]`).count(), "the pane");
    await focusPane(session);
    // The program shows every byte it reads, an escape as ^[.
    await page.keyboard.type("printf '\\033[?2004h'; stty -echo -icanon; echo RE''ADY; cat -v");
    await page.keyboard.press("Enter");
    await paneShows(session, "READY", "the program reading");
    await frames.forget();

    await page.keyboard.type("a");
    // Text pasted with the keyboard, with an end mark of its own that must not end the paste.
    await pasteIntoFocus({ text: "one\x1b[201~\ntwo" });
    await page.keyboard.press("Enter");
    // The window's answer to the context menu's Paste.
    await page.evaluate((id) => window.__desktopPasteFromNative({ session_id: id, text: "three" }), session);
    await page.keyboard.press("Enter");
    // An image: its stored path is typed as a paste.
    await pasteIntoFocus({ image: true });
    const stored = await until(async () => (await frames.received("image_stored"))[0], "the stored image");
    const quoted = `"${stored.path}"`;
    await until(async () => (await frames.inputs()).endsWith(quoted), "the image's path typed");
    await page.keyboard.type("z");

    for (const row of ["a^[[200~one", "two^[[201~", "^[[200~three^[[201~", `^[[200~${quoted}^[[201~z`]) {
      await paneShows(session, row, `the program's line ${row}`);
    }
    assert.deepEqual((await frames.sent("input")).map((message) => [message.data, message.paste === true]), [
      ["a", false], ["one\x1b[201~\ntwo", true], ["\r", false], ["three", true], ["\r", false], [quoted, true], ["z", false]]);
    assert.deepEqual(problems, []);
  });

  test("`clear` erases the history: neither scrolling up nor a taller pane brings any of it back", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await shellWithLines("sh", 200);
    await newDesktopPage({ ipc: false });
    await paneShows(session, "line 199");
    const rows = (await until(() => lastResize(session), "the pane's size")).rows;
    await focusPane(session);
    await page.keyboard.type("clear");
    await page.keyboard.press("Enter");
    const historyShown = async () => (await paneLines(session)).filter((line) => /^line \d+$/.test(line));
    await until(async () => (await historyShown()).length === 0, "the history gone from the pane");

    const terminal = page.locator(`.terminal[data-focus="${session}"]`);
    const box = await terminal.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    for (let notch = 0; notch < 4; notch += 1) await page.mouse.wheel(0, -400);
    await page.keyboard.press("PageUp");
    await page.keyboard.press("Shift+Home");
    await terminal.evaluate((element) => { element.scrollTop = 0; });
    await settle(2);
    assert.deepEqual(await historyShown(), []);
    const snapshot = await page.evaluate((id) => DesktopTerminalRecords.viewOf(id), session);
    assert.equal(snapshot.line_offset, 0, "nothing older to load");
    assert.equal(snapshot.total_lines, rows, "the screen's rows and nothing above");

    // A taller pane takes no line back from above the screen.
    await page.setViewportSize({ width: DESKTOP.viewport.width, height: DESKTOP.viewport.height + 300 });
    await until(async () => (await lastResize(session)).rows > rows, "the taller pane's size");
    const taller = (await lastResize(session)).rows;
    await until(async () => (await gateway.request({ type: "snapshot", session_id: session, line_count: 1 })).terminal.rows === taller,
      "the session's rows");
    const everything = (await gateway.request({ type: "snapshot", session_id: session, start_line: 0, line_count: 5000 })).terminal;
    assert.equal(everything.total_lines, taller);
    assert.doesNotMatch(everything.plain_text, /^line \d+$/m);
    await settle(1);
    assert.deepEqual(await historyShown(), []);
    assert.deepEqual(problems, []);
  });

  test("a reader scrolled up when the program clears the screen and its history sees what the session holds now", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await shellWithLines("sh", 300);
    await newDesktopPage({ ipc: false });
    await paneShows(session, "line 299");
    const terminal = await wheelOver(session);
    const belowView = () => terminal.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight);
    for (let notch = 0; notch < 3; notch += 1) await page.mouse.wheel(0, -400);
    await until(async () => (await belowView()) > 600, "the reader scrolled up");
    await gateway.type(session, `printf '\\033[H\\033[2J\\033[3J'; ${echoCommand("after the clear")}`);
    const historyShown = async () => (await paneLines(session)).filter((line) => /^line \d+$/.test(line));
    await paneShows(session, "after the clear", "the session's lines after the clear");
    assert.deepEqual(await historyShown(), []);
    assert.deepEqual(problems, []);
  });

  test("a closed session leaves nothing behind; a message that is not JSON is ignored", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const kept = await gateway.createShell("kept");
    const closed = await gateway.createShell("closed");
    await gateway.type(closed, echoCommand("about to close"));
    await newDesktopPage({ ipc: false });
    await paneShows(closed, "about to close");
    await focusPane(closed);
    await page.keyboard.type("x");
    // The names of the page's per-session records that still hold the session, whichever feature keeps them.
    const heldFor = (id) => page.evaluate((wanted) => Object.entries({ ...DesktopTerminalRecords.sessionRecords(),
      ...DesktopTerminalDrawing.sessionRecords(), ...DesktopTerminalSizes.sessionRecords(), ...DesktopPaneWatches.sessionRecords(),
      ...DesktopReaderPlace.sessionRecords(), ...DesktopOlderLines.sessionRecords(), ...DesktopProgramScroll.sessionRecords(),
      ...DesktopShownTranscript.sessionRecords(), ...DesktopLinesInView.sessionRecords(), ...DesktopInput.sessionRecords(),
      ...DesktopClipboard.sessionRecords(),
      ...DesktopEndedSessions.sessionRecords() }).filter(
      ([, value]) => (value instanceof Map || value instanceof Set) && value.has(wanted)).map(([name]) => name), id);
    assert.ok((await heldFor(closed)).includes("views"), "the open session's view is kept");
    await until(async () => (await heldFor(closed)).includes("drawnViews"), "the open session's terminal drawn");

    await page.locator(`.card[data-session-id="${closed}"] [data-close]`).click();
    await until(async () => (await page.locator(`.card[data-session-id="${closed}"]`).count()) === 0, "the pane gone");
    // Replies and timers still under way when it closed must not bring anything back.
    await settle(2);
    assert.deepEqual(await heldFor(closed), []);
    assert.ok((await heldFor(kept)).includes("views"));

    await page.evaluate(() => {
      for (const data of ["not json", "null", "42", '{"type":']) TerminalConnection.currentSocket().dispatchEvent(new MessageEvent("message", { data }));
    });
    assert.equal(await page.evaluate(() => TerminalConnection.currentSocket().readyState), 1, "the socket stays open");
    await gateway.type(kept, echoCommand("still drawn"));
    await paneShows(kept, "still drawn");
    assert.equal(await page.evaluate(() => window.brovantheFrames.sockets.length), 1, "no new connection");
    assert.deepEqual(problems, []);
  });

  for (const pills of [{ locale: "zh", watching: "观察中", ended: "断开" }, { locale: "en", watching: "Watching", ended: "Ended" }]) {
    test(`a program that has ended: its pane says so (${pills.locale}), and typing there shows the gateway's refusal`, async () => {
      gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true, locale: pills.locale });
      const session = await gateway.createShell("ends");
      await newDesktopPage({ ipc: false });
      await until(() => page.locator(`.card[data-session-id="${session}"]`).count(), "the pane");
      const phase = page.locator(`.card[data-session-id="${session}"] .phase`);
      assert.equal(await phase.textContent(), pills.watching);
      await focusPane(session);
      await page.keyboard.type("exit");
      await page.keyboard.press("Enter");
      await until(async () => (await phase.textContent()) === pills.ended, "the pane to say the program has ended");
      assert.equal(await phase.getAttribute("class"), "phase disconnected");

      await focusPane(session);
      await page.keyboard.type("ls");
      const notice = page.locator(`.card[data-session-id="${session}"] .terminal-notice`);
      await until(() => notice.count(), "the refusal in the pane");
      assert.equal(await notice.textContent(), ENDED_REFUSAL[pills.locale]);
      await page.screenshot({ path: artifactPath(`desktop_page_ended_program_${pills.locale}.png`) });
      assert.deepEqual(problems, []);
    });
  }

  test("a refusal goes to the ended pane's own input, though a live pane's input was answered just before", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const live = await gateway.createShell("live");
    const ended = await gateway.createShell("ends");
    await newDesktopPage({ ipc: false });
    await until(async () => (await page.locator(".card").count()) === 2, "both panes");
    await focusPane(ended);
    await page.keyboard.type("exit");
    await page.keyboard.press("Enter");
    const phase = page.locator(`.card[data-session-id="${ended}"] .phase`);
    await until(async () => (await phase.getAttribute("class")) === "phase disconnected", "the program ended");

    // The replies come together, as over a slow network: the live pane's ack, then the refusal.
    await focusPane(live);
    await frames.holdReplies(true);
    await frames.forget();
    await page.keyboard.type("a");
    await focusPane(ended);
    await page.keyboard.type("b");
    await until(async () => (await frames.received("ack")).some((ack) => ack.message === "input sent") &&
      (await frames.received("error")).length > 0, "both inputs answered");
    assert.deepEqual((await frames.sent("input")).map((message) => [message.session_id, message.data]), [[live, "a"], [ended, "b"]]);
    await frames.holdReplies(false);
    const notice = page.locator(`.card[data-session-id="${ended}"] .terminal-notice`);
    await until(() => notice.count(), "the refusal in the ended pane");
    assert.equal(await notice.textContent(), ENDED_REFUSAL.zh);
    assert.equal(await page.locator(`.card[data-session-id="${live}"] .terminal-notice`).count(), 0);
    assert.deepEqual(problems, []);
  });

  test("an input the gateway still took as its program ended leaves no refusal waiting for a later error", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("ending");
    await newDesktopPage({ ipc: false });
    await until(() => page.locator(`.card[data-session-id="${session}"]`).count(), "the pane");
    // The page already shows the program as ended while the gateway still takes its input.
    await page.evaluate((id) => {
      const windows = DesktopFrame.workspaceWindows().map((entry) => (entry.session_id === id ? { ...entry, connected: false } : entry));
      const workspace = { windows, active_session_id: id };
      TerminalConnection.currentSocket().dispatchEvent(new MessageEvent("message", { data: JSON.stringify({ type: "workspace", workspace }) }));
      DesktopInput.sendInput(id, "x");
    }, session);
    await until(async () => (await frames.received("ack")).some((ack) => ack.message === "input sent"), "the input's ack");

    await page.evaluate(() => TerminalConnection.currentSocket().dispatchEvent(new MessageEvent("message", {
      data: JSON.stringify({ type: "error", message: "unknown session elsewhere" }) })));
    assert.equal(await page.locator(`.card[data-session-id="${session}"] .terminal-notice`).count(), 0);
    assert.deepEqual(problems, []);
  });

  test("scroll-back loads earlier windows at the reading position; the bottom follows output again", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("long");
    await gateway.type(session, 'i=0; while [ $i -lt 2000 ]; do echo "line $i"; i=$((i+1)); done\r');
    await newDesktopPage({ ipc: false });
    await paneShows(session, "line 1999", "the newest lines");
    const terminal = page.locator(".terminal");
    // Views of windows watched while the loop still printed may come in after the newest lines are
    // shown: the tail is pushed again.
    const tail = await until(async () => {
      const last = (await frames.views()).at(-1);
      return last.line_offset > 1900 && last;
    }, "the tail as the last reply");

    // The line at the top of the view, by the history's geometry and by what is drawn there.
    const topOfView = () => terminal.evaluate((element) => {
      const rowHeight = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--measured-term-row-height"));
      const index = Math.ceil(element.scrollTop / rowHeight);
      const box = element.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + 20, box.top + index * rowHeight - element.scrollTop + rowHeight / 2);
      const row = hit && hit.closest(".terminal-row");
      return { index, text: row ? row.textContent.trim() : null };
    });

    // Two steps up, each to a little above the drawn window: the lines above it arrive, and the view
    // stays on the line it was at.
    let offset = tail.line_offset;
    // Only replies to the scrolling count: under load the tails that came in while the loop still
    // printed start early too. The page may load ahead, so a reply can come before its step.
    const seen = (await frames.views()).length;
    for (const linesUp of [20, 20]) {
      await terminal.evaluate((element, target) => {
        const rowHeight = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--measured-term-row-height"));
        element.scrollTop = target * rowHeight;
      }, offset - linesUp);
      const before = await topOfView();
      const earlier = await until(async () => {
        const reply = (await frames.views()).slice(seen).find(
          (candidate) => candidate.line_offset <= offset - linesUp);
        // A scroll within the cool-down of the last history request asks for nothing, and a tail
        // drawn between the scroll and its event still follows the bottom: the user scrolls on.
        if (!reply) await terminal.evaluate((element, target) => {
          if (element.scrollTop + element.clientHeight < element.scrollHeight - 4) {
            element.dispatchEvent(new Event("scroll"));
            return;
          }
          const rowHeight = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--measured-term-row-height"));
          element.scrollTop = target * rowHeight;
        }, offset - linesUp);
        return reply;
      }, "an earlier window");
      offset = earlier.line_offset;
      await until(async () => (await topOfView()).text === `line ${before.index - 1}`, `line ${before.index - 1} at the top`);
      assert.equal((await topOfView()).index, before.index, "the reading position kept");
    }
    const requests = (await frames.sent("watch")).filter((message) => message.start_line !== null);
    assert.ok(requests.length >= 2, `${requests.length} requests for earlier lines`);

    // Without a native window the frame's controls, which would do nothing, are not offered.
    for (const button of ["#minBtn", "#maxBtn", "#closeBtn"]) assert.equal(await page.locator(button).isVisible(), false, button);

    await terminal.evaluate((element) => { element.scrollTop = element.scrollHeight; });
    await gateway.type(session, echoCommand("after scrolling back"));
    await paneShows(session, "after scrolling back", "the new output followed");
    assert.ok(await terminal.evaluate((element) => element.scrollHeight - element.clientHeight - element.scrollTop <= 24),
      "the view at the bottom");
    assert.deepEqual(problems, []);
  });

  test("Shift+Home, PageDown, a drag of the scroll bar and Shift+End each show the lines at the view of a long history",
    async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("seq");
    // Line n of the history reads n: the command's own line is line 0.
    await gateway.type(session, "seq 1 2000\r");
    await newDesktopPage({ ipc: false });
    await paneShows(session, "2000", "the newest lines");
    await focusPane(session);
    const dragTo = (fraction, steps) => dragScrollBar(page, session, fraction, steps);
    const pressTimes = async (key, times) => {
      for (let time = 0; time < times; time += 1) await page.keyboard.press(key);
    };
    const cases = [
      { name: "Shift+Home", act: () => page.keyboard.press("Shift+Home"), firstLine: 0 },
      { name: "PageDown from the top", act: () => page.keyboard.press("PageDown") },
      { name: "PageDown on past the lines loaded at the top", act: () => pressTimes("PageDown", 4) },
      { name: "a drag of the scroll bar to the middle", act: () => dragTo(0.5, 12) },
      { name: "a jump to three quarters", act: () => dragTo(0.75, 1) },
      { name: "Shift+End", act: () => page.keyboard.press("Shift+End") },
    ];
    let view = await until(() => numberedLinesDrawnInView(page, session), "the lines at the view of the newest output");
    for (const c of cases) {
      const before = view.firstLine;
      await c.act();
      // Each step moves the view; the lines drawn before it moved say nothing of the step.
      let seen = null;
      view = await until(async () => {
        seen = await numberedLinesDrawnInView(page, session);
        if (!seen || seen.firstLine === before) return null;
        return c.firstLine === undefined || seen.firstLine === c.firstLine ? seen : null;
      }, `the lines at the view after ${c.name}`).catch((error) => assert.fail(`${error.message}: ${JSON.stringify(seen)}`));
    }
    await page.screenshot({ path: artifactPath("desktop_long_history_jumps.png") });
    assert.deepEqual(problems, []);
  });

  test("older lines drawn before the reader's last scroll was heard of land where the reader went", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("seq");
    await gateway.type(session, "seq 1 2000\r");
    await newDesktopPage({ ipc: false });
    await paneShows(session, "2000", "the newest lines");
    const terminal = page.locator(`.terminal[data-focus="${session}"]`);
    // The reader moves to the top of the lines drawn, which asks for older ones; their answer waits.
    await frames.holdReplies(true);
    await frames.forget();
    await terminal.evaluate((element, id) => {
      const top = TerminalView.number(DesktopTerminalRecords.viewOf(id).line_offset);
      element.scrollTop = top * DesktopTerminalRecords.rowHeightPx();
    }, session);
    await until(async () => (await frames.sent("watch")).some((watch) => watch.start_line !== null) &&
      (await frames.views()).length > 0, "the older lines asked for and answered");
    // As a drag of the scroll bar does at its end: the reader moves to the very top in the frame whose
    // drawing puts the older lines in, before the scroll's event.
    await terminal.evaluate(async (element) => {
      requestAnimationFrame(() => { element.scrollTop = 0; });
      const frames = window.brovantheFrames;
      frames.holdReplies = false;
      for (const deliver of frames.heldReplies.splice(0)) deliver();
      for (let frame = 0; frame < 2; frame += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
    });
    let seen = null;
    await until(async () => {
      seen = await numberedLinesDrawnInView(page, session);
      return seen && seen.firstLine === 0;
    }, "the top of the history drawn in view").catch((error) => assert.fail(`${error.message}: ${JSON.stringify(seen)}`));
    assert.deepEqual(problems, []);
  });

  test("characters the server lays out over two columns take two columns of the pane", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("wide");
    // ✅, 🚀, 𠀀 and 中, each before a bar, and two narrow characters before one.
    await gateway.type(session, "printf '\\342\\234\\205|\\n\\360\\237\\232\\200|\\n\\360\\240\\200\\200|\\n\\344\\270\\255|\\nab|\\n'\r");
    await newDesktopPage({ ipc: false });
    await paneShows(session, "ab|");
    const rows = await page.locator(`.terminal[data-focus="${session}"]`).evaluate((terminal) => {
      const cellWidth = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--measured-term-cell-width"));
      return [...terminal.querySelectorAll(".terminal-row")].filter((row) => /^.{1,2}\|$/u.test(row.textContent.trim()))
        .map((row) => {
          const first = row.firstElementChild;
          const left = first.getBoundingClientRect().left;
          const barText = [...row.querySelectorAll("span")].map((span) => span.firstChild).find((node) => node.data.includes("|"));
          const bar = document.createRange();
          bar.setStart(barText, barText.data.indexOf("|"));
          bar.setEnd(barText, barText.data.indexOf("|") + 1);
          return { text: row.textContent.trim(), firstColumns: first.getBoundingClientRect().width / cellWidth,
            barColumn: (bar.getBoundingClientRect().left - left) / cellWidth };
        });
    });
    await page.screenshot({ path: artifactPath("desktop_wide_cells.png") });
    const cases = [
      { text: "\u2705|", firstColumns: 2, barColumn: 2 },
      { text: "\u{1f680}|", firstColumns: 2, barColumn: 2 },
      { text: "\u{20000}|", firstColumns: 2, barColumn: 2 },
      { text: "\u4e2d|", firstColumns: 2, barColumn: 2 },
      { text: "ab|", firstColumns: 3, barColumn: 2 },
    ];
    for (const c of cases) {
      const row = rows.find((candidate) => candidate.text === c.text);
      assert.ok(row, `the row ${c.text} among ${JSON.stringify(rows)}`);
      if (c.text !== "ab|") assert.ok(Math.abs(row.firstColumns - c.firstColumns) < 0.05, `${c.text}: ${row.firstColumns} columns`);
      assert.ok(Math.abs(row.barColumn - c.barColumn) < 0.05, `${c.text}: the bar at column ${row.barColumn}`);
    }
    assert.deepEqual(problems, []);
  });

  test("a flooding pane other than the active one is drawn ten times a second at most, and shows its newest output", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const flood = await gateway.createShell("flood");
    const active = await gateway.createShell("active");
    await newDesktopPage({ ipc: false });
    await focusPane(active);
    await gateway.type(flood, "i=0; while :; do i=$((i+1)); echo \"line $i\"; done\r");
    await until(() => paneLines(flood).then((lines) => lines.some((line) => /^line \d+$/.test(line))), "the flood drawn");
    // The times the flooding pane's rows were drawn, over two seconds.
    const draws = await page.evaluate((id) => new Promise((resolve) => {
      const times = [];
      const terminal = document.querySelector(`.terminal[data-focus="${id}"]`);
      const observer = new MutationObserver(() => times.push(performance.now()));
      observer.observe(terminal, { childList: true, subtree: true, characterData: true });
      setTimeout(() => {
        observer.disconnect();
        resolve(times);
      }, 2000);
    }), flood);
    const closest = Math.min(...draws.slice(1).map((at, index) => at - draws[index]));
    assert.ok(draws.length >= 2, `${draws.length} draws in two seconds`);
    assert.ok(closest >= 90, `two draws ${closest} ms apart`);
    // The pane still shows the end of the flood, drawn once it stops.
    await gateway.interrupt(flood);
    await gateway.type(flood, echoCommand("flood over"));
    await paneShows(flood, "flood over");
    assert.deepEqual(problems, []);
  });

  test("struck text is drawn with a line through it, with an underline too where it has one", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("struck");
    await gateway.type(session, "printf 'plain \\033[9mstruck\\033[0m \\033[4;9mboth\\033[0m \\033[4munder\\033[0m \\033[9m\\344\\270\\255\\033[0m end\\n'\r");
    await newDesktopPage({ ipc: false });
    await paneShows(session, "plain struck both under \u4e2d end");
    // Each character of the row with the lines drawn through, under or over it. Found and read in one
    // task: a row redrawn between the two is out of the page and has no computed style.
    const drawn = await until(() => page.evaluate((id) => {
      const rows = [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-row`)];
      const row = rows.find((candidate) => candidate.textContent.startsWith("plain struck"));
      return row && [...row.children].flatMap((span) => {
        const lines = getComputedStyle(span).textDecorationLine.split(" ").filter((line) => line !== "none");
        return [...span.textContent].map((character) => ({ character, lines: lines.sort().join(" ") }));
      });
    }, session), "the struck row drawn");
    await page.screenshot({ path: artifactPath("desktop_struck_cells.png") });
    const linesOf = (word) => {
      const start = drawn.map((entry) => entry.character).join("").indexOf(word);
      return [...new Set(drawn.slice(start, start + [...word].length).map((entry) => entry.lines))];
    };
    const cases = [
      { word: "plain", lines: [""] },
      { word: "struck", lines: ["line-through"] },
      { word: "both", lines: ["line-through underline"] },
      { word: "under", lines: ["underline"] },
      { word: "\u4e2d", lines: ["line-through"] },
      { word: "end", lines: [""] },
    ];
    for (const c of cases) assert.deepEqual(linesOf(c.word), c.lines, c.word);
    assert.deepEqual(problems, []);
  });

  test("copying a line the screen wrapped gives the line back whole, a wrap before a wide character too", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("wrap");
    await setup.allowClipboard(gateway);
    await newDesktopPage({ ipc: false });
    const { columns } = await until(() => lastResize(session), "the pane's size");
    await until(async () => (await gateway.request({ type: "snapshot", session_id: session, line_count: 1 })).terminal.columns ===
      columns, "the session's columns");
    await focusPane(session);
    for (const [name, goesOn] of Object.entries(GOES_ON)) {
      await page.evaluate(() => navigator.clipboard.writeText(""));
      const copied = await copyWrappedLine(page, { columns, rowSelector: `.terminal[data-focus="${session}"] .terminal-row`,
        goesOn, type: (command) => gateway.type(session, command), copy: async () => {
          await page.keyboard.press("Control+C");
          return until(async () => {
            const text = await page.evaluate(() => navigator.clipboard.readText());
            return text.startsWith("a") ? text : null;
          }, "the copied text");
        } });
      assert.equal(copied.text, copied.printed, name);
    }
    assert.deepEqual(problems, []);
  });
});

// The texts of the rows that the terminal's view shows, wholly or in part, from its top.
function rowsInView(sessionId) {
  return page.locator(`.terminal[data-focus="${sessionId}"]`).evaluate((terminal) => {
    const view = terminal.getBoundingClientRect();
    return [...terminal.querySelectorAll(".terminal-row")].filter((row) => {
      const box = row.getBoundingClientRect();
      return box.bottom > view.top + 0.5 && box.top < view.bottom - 0.5;
    }).map((row) => row.textContent.replace(/\s+$/, ""));
  });
}

// A shell that printed `count` numbered lines and then waits at its prompt.
async function shellWithLines(title, count) {
  const session = await gateway.createShell(title);
  await gateway.type(session, `i=0; while [ $i -lt ${count} ]; do echo "line $i"; i=$((i+1)); done\r`);
  return session;
}

// The pointer over the session's terminal, for the wheel; gives the terminal.
async function wheelOver(sessionId) {
  const terminal = page.locator(`.terminal[data-focus="${sessionId}"]`);
  const box = await terminal.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  return terminal;
}

// A new page with an agent's pane, the keyboard's focus on it, whose saved conversation the gateway
// answers with `transcript` (the fake desktop keeps none); gives the session's id.
async function paneWithTranscript(transcript) {
  const session = await gateway.createShell("agent");
  await gateway.type(session, "echo ready\r");
  await newDesktopPage({ ipc: false });
  await page.route("**/api/desktop/session-transcript/*", (route) =>
    route.fulfill({ contentType: "application/json", body: JSON.stringify({ available: true, text: transcript }) }));
  await paneShows(session, "ready");
  await focusPane(session);
  return session;
}

const lastResize = async (sessionId) => (await frames.sent("resize")).filter((message) => message.session_id === sessionId).at(-1);

describe("desktop page in a browser tab", () => {
  test("the window's controls are hidden, EN switches the page itself, Paste reads the browser's clipboard", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT });
    const session = await gateway.createShell("sh");
    await setup.allowClipboard(gateway);
    await newDesktopPage({ ipc: false });
    await until(() => page.locator("#velmoraLoginModal.open").count(), "the sign-in screen");

    const hidden = ["#velmoraLoginClose", "#minBtn", "#maxBtn", "#closeBtn"];
    for (const selector of hidden) assert.equal(await page.locator(selector).isVisible(), false, selector);

    const cases = [
      { choice: "EN", title: "Sign in to Velmora game development platform", lang: "en" },
      { choice: "中文", title: "登录 Velmora 游戏开发平台", lang: "zh-CN" },
    ];
    for (const c of cases) {
      await page.locator(".velmora-locale-switch button", { hasText: c.choice }).click();
      assert.equal(await page.locator("#velmoraLoginTitle").textContent(), c.title, c.choice);
      assert.equal(await page.evaluate(() => document.documentElement.lang), c.lang, c.choice);
      assert.equal(await page.locator(".velmora-locale-switch button.active").textContent(), c.choice);
    }

    // The panes' buttons speak the language chosen.
    await page.locator(".velmora-locale-switch button", { hasText: "EN" }).click();
    const fullscreenLabel = () => page.locator(`.card[data-session-id="${session}"] [data-fullscreen]`).getAttribute("aria-label");

    await page.fill("#velmoraUserId", ACCOUNT.id);
    await page.fill("#velmoraPassword", ACCOUNT.password);
    await page.click("#velmoraLogin");
    await page.locator(".app").waitFor({ state: "visible" });
    for (const selector of hidden) assert.equal(await page.locator(selector).isVisible(), false, selector);
    await until(() => page.locator(`.card[data-session-id="${session}"]`).count(), "the pane");
    assert.equal(await fullscreenLabel(), "Full screen");
    await page.locator(`.card[data-session-id="${session}"] [data-fullscreen]`).click();
    await until(async () => (await fullscreenLabel()) === "Exit full screen", "the pane alone, its button to go back");
    await focusPane(session);

    await page.evaluate(() => navigator.clipboard.writeText("echo from the clipboard"));
    await frames.forget();
    await page.locator(`.terminal[data-focus="${session}"]`).click({ button: "right" });
    await page.locator("#contextPaste").click();
    await until(async () => (await frames.inputs()) === "echo from the clipboard", "the clipboard's text typed");

    // An image on the clipboard is uploaded and its path typed, as one pasted with the keyboard is.
    await page.evaluate((blob) => navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]),
      await pngWithTransparency());
    await frames.forget();
    await page.locator(`.terminal[data-focus="${session}"]`).click({ button: "right" });
    await page.locator("#contextPaste").click();
    const stored = await until(async () => (await frames.received("image_stored"))[0], "the stored image");
    await until(async () => (await frames.inputs()) === `"${stored.path}"`, "the image's path typed");
    assert.deepEqual(problems, []);
  });
});

describe("desktop page's toolbar", () => {
  test("one line at the window's widths, in both languages, the account name giving way first", async () => {
    gateway = await setup.startGateway({ velmoraAccount: LONG_ACCOUNT, signedIn: true });
    await newDesktopPage({ ipc: true });
    await page.locator(".app").waitFor({ state: "visible" });
    const cases = [];
    for (const width of [980, 1150, 1400]) for (const locale of ["zh", "en"]) cases.push({ width, locale });
    for (const c of cases) {
      const name = `${c.width} px, ${c.locale}`;
      await page.setViewportSize({ width: c.width, height: 800 });
      await page.evaluate((locale) => window.__velmoraApplyLocale({ locale, text: window.__VELMORA_TEXTS[locale] }), c.locale);
      const layout = await page.evaluate(() => {
        const bar = document.getElementById("titlebar").getBoundingClientRect();
        const shown = [".brand-title", "#velmoraLoginButton", "#velmoraLogoutButton", "#targetMenuButton", "#historyMenuButton",
          "#rechargeBtn", "#relayBtn", "#minBtn", "#maxBtn", "#closeBtn"].map((selector) => {
          const element = document.querySelector(selector);
          const box = element.getBoundingClientRect();
          return { selector, left: box.left, right: box.right, top: box.top, bottom: box.bottom, width: box.width,
            clipped: element.scrollWidth > element.clientWidth };
        });
        return { bar: { top: bar.top, bottom: bar.bottom, height: bar.height }, shown, pageWidth: window.innerWidth };
      });
      await page.screenshot({ path: artifactPath(`desktop_toolbar_${c.width}_${c.locale}.png`), clip: { x: 0, y: 0, width: c.width, height: 48 } });
      assert.equal(layout.bar.height, 40, `${name}: the title bar's height`);
      for (const [index, item] of layout.shown.entries()) {
        assert.ok(item.width > 0, `${name}: ${item.selector} shown`);
        assert.ok(item.top >= layout.bar.top && item.bottom <= layout.bar.bottom, `${name}: ${item.selector} inside the bar`);
        assert.ok(item.right <= layout.pageWidth, `${name}: ${item.selector} within the page`);
        const next = layout.shown[index + 1];
        if (next) assert.ok(item.right <= next.left, `${name}: ${item.selector} before ${next.selector}`);
        if (item.selector !== "#velmoraLoginButton") assert.equal(item.clipped, false, `${name}: ${item.selector} whole`);
      }
      const account = layout.shown.find((item) => item.selector === "#velmoraLoginButton");
      if (c.width === 980) assert.ok(account.clipped, `${name}: the account name gives way`);
      if (c.width === 1400) assert.equal(account.clipped, false, `${name}: the account name whole`);
    }
    assert.deepEqual(problems, []);
  });
});

describe("desktop page's panes", () => {
  const cases = [
    {
      name: "PageUp at the top opens the saved transcript, End closes it",
      async run() {
        const session = await paneWithTranscript(Array.from({ length: 80 }, (_, i) => `> transcript line ${i}`).join("\n"));
        await page.keyboard.press("PageUp");
        await paneShows(session, "> transcript line 79", "the transcript");
        await until(async () => (await rowsInView(session)).every((row) => row.startsWith("> transcript line")),
          "only the transcript in view");
        await page.keyboard.press("End");
        await paneShows(session, "ready", "the terminal again");
        assert.equal(await page.locator(`.terminal[data-focus="${session}"] .terminal-history-row`).count(), 0);
      },
    },
    {
      name: "the transcript says it is the saved one, tells the user's lines from the agent's, and Home goes to its start",
      async run() {
        // A conversation as the gateway gives it: "›" before the user's messages, "•" before the agent's.
        const session = await paneWithTranscript(Array.from({ length: 60 },
          (_, i) => `› question ${i}\n\n• answer ${i}\nits second line`).join("\n\n"));
        await page.keyboard.press("PageUp");
        await paneShows(session, "• answer 59", "the transcript");
        const notice = page.locator(`.terminal[data-focus="${session}"] .transcript-notice`);
        assert.equal(await notice.textContent(), "已保存的对话记录，不是实时终端。按 End 返回终端");
        // Found and read in one task: a redraw between the two would leave rows with no computed style.
        const looks = await page.evaluate((id) => {
          const rows = [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-history-row`)];
          return Object.fromEntries(rows.slice(-4).map((row) => [row.textContent, [row.className, getComputedStyle(row).color]]));
        }, session);
        const user = looks["› question 59"];
        const agent = looks["• answer 59"];
        assert.equal(user[0], "terminal-row terminal-history-row user");
        assert.equal(agent[0], "terminal-row terminal-history-row agent");
        assert.deepEqual(looks["its second line"], agent, "a message's further lines look like its first");
        assert.notEqual(user[1], agent[1], "the user's lines and the agent's look different");

        await page.keyboard.press("Home");
        await until(async () => (await rowsInView(session))[0] === "› question 0", "the transcript's first line at the top");
        assert.ok(await notice.isVisible(), "the notice stays in view");
        await page.keyboard.press("End");
        await paneShows(session, "ready", "the terminal again");
        assert.equal(await notice.count(), 0);
      },
    },
    {
      name: "a long title gives way to the pill and the buttons at every pane size",
      async run() {
        const title = "A game whose name goes on and on and on, far longer than any pane is wide ".repeat(4).trim();
        const sessions = [];
        for (let i = 0; i < 5; i += 1) sessions.push(await gateway.createShell(`sh ${i}`));
        await gateway.setWindowStates(sessions.map((id, i) => ({
          session_id: id, phase: "active", label: "运行中", display_title: `${i} ${title}`, detail: title, history_entry_id: `entry-${i}`,
        })));
        await newDesktopPage({ ipc: false });
        await until(async () => (await page.locator(".card .label").allTextContents()).filter((text) => text.endsWith(title)).length === 5,
          "the long titles");
        const sizes = [
          { name: "five panes, wide window", width: 1400, height: 860 },
          { name: "five panes, smallest window", width: 980, height: 640 },
          { name: "one pane full screen, smallest window", width: 980, height: 640, fullscreen: sessions[2] },
        ];
        for (const [index, size] of sizes.entries()) {
          await page.setViewportSize({ width: size.width, height: size.height });
          if (size.fullscreen) await page.locator(`.card[data-session-id="${size.fullscreen}"] [data-fullscreen]`).click();
          const cards = size.fullscreen ? 1 : 5;
          // Laid out for this window: as many panes as it shows, all inside the grid.
          await until(() => page.evaluate((count) => {
            const grid = document.getElementById("grid").getBoundingClientRect();
            const shown = [...document.querySelectorAll(".card")];
            return shown.length === count && shown.every((card) => card.getBoundingClientRect().right <= grid.right + 0.5);
          }, cards), `${size.name}: the panes laid out`);
          const heads = await page.locator(".card").evaluateAll((shown) => shown.map((card) => {
            const box = (element) => element.getBoundingClientRect();
            // Whether the element is what a click at its middle meets.
            const onTop = (element) => {
              const { left, top, width, height } = box(element);
              return element.contains(document.elementFromPoint(left + width / 2, top + height / 2));
            };
            const label = card.querySelector(".label");
            const pill = card.querySelector(".phase");
            const buttons = [...card.querySelectorAll(".card-btn")];
            return {
              card: box(card).toJSON(), label: box(label).toJSON(), pill: box(pill).toJSON(),
              buttons: buttons.map((button) => box(button).toJSON()), tooltip: label.title, text: label.textContent,
              cut: label.scrollWidth > label.clientWidth, pillOnTop: onTop(pill), buttonsOnTop: buttons.map(onTop),
            };
          }));
          for (const head of heads) {
            const name = `${size.name}, ${head.text.slice(0, 1)} (${Math.round(head.card.width)} px)`;
            assert.ok(head.label.right <= head.pill.left, `${name}: the title ends before the pill`);
            assert.ok(head.pill.width > 0 && head.pill.right <= head.buttons[0].left, `${name}: the pill before the buttons`);
            assert.ok(head.buttons.at(-1).right <= head.card.right, `${name}: the buttons inside the pane`);
            assert.ok(head.pill.top >= head.card.top && head.pill.bottom <= head.card.bottom, `${name}: the pill inside the pane`);
            assert.ok(head.pillOnTop, `${name}: nothing over the pill`);
            assert.deepEqual(head.buttonsOnTop, [true, true], `${name}: nothing over the buttons`);
            assert.ok(head.cut, `${name}: the title cut`);
            assert.equal(head.tooltip, head.text, `${name}: the whole title as the tooltip`);
          }
          await page.screenshot({ path: artifactPath(`desktop_long_titles_${index}.png`) });
        }
      },
    },
    {
      name: "a stopped gateway: the page says it is disconnected and that a key was not sent, then reconnects",
      async run() {
        const session = await gateway.createShell("sh");
        await newDesktopPage({ ipc: false });
        const pill = page.locator(`.card[data-session-id="${session}"] .phase`);
        await until(() => pill.count(), "the pane");
        assert.equal(await pill.textContent(), "观察中");
        const lost = page.locator("#connectionState");
        assert.equal(await lost.isVisible(), false);
        await focusPane(session);

        const port = gateway.port;
        await gateway.stop();
        await lost.waitFor({ state: "visible" });
        assert.equal(await lost.textContent(), "未连接");
        await until(async () => (await pill.textContent()) === "未连接", "the pane's pill");
        assert.equal(await pill.getAttribute("class"), "phase disconnected");
        await page.keyboard.type("x");
        const notice = page.locator(`.card[data-session-id="${session}"] .terminal-notice`);
        await until(() => notice.count(), "the pane saying the key was not sent");
        assert.equal(await notice.textContent(), "未发送：与网关的连接已断开，正在重连");
        await page.screenshot({ path: artifactPath("desktop_disconnected.png") });

        // A gateway on the same port again: the page finds it by itself.
        gateway = await setup.startGateway({ port, velmoraAccount: ACCOUNT, signedIn: true });
        const again = await gateway.createShell("again");
        const pillAgain = page.locator(`.card[data-session-id="${again}"] .phase`);
        await until(() => pillAgain.count(), "the pane of the gateway started again");
        await lost.waitFor({ state: "hidden" });
        assert.equal(await pillAgain.textContent(), "观察中");
        assert.equal(await page.locator(".terminal-notice").count(), 0);
        assert.deepEqual(await frames.sent("input"), [], "nothing was sent while the connection was down");
      },
    },
    {
      name: "the wheel at the top and the bottom of a shell's history sends the shell nothing",
      async run() {
        const session = await gateway.createShell("sh");
        await gateway.type(session, echoCommand("first command"));
        await newDesktopPage({ ipc: false });
        await paneShows(session, "first command");
        await focusPane(session);
        const { rows } = await until(() => lastResize(session), "the pane's size");
        await until(() => page.evaluate(({ id, wanted }) => DesktopTerminalRecords.viewOf(id)?.rows === wanted,
          { id: session, wanted: rows }), "the view at the pane's size");
        const terminal = await wheelOver(session);
        await until(() => terminal.evaluate((element) => element.scrollHeight <= element.clientHeight + 1 && element.scrollTop === 0),
          "the whole history in view");
        await frames.forget();
        // Each turn up at the top asks for a saved transcript; the shell has none.
        const transcriptAsks = [];
        page.on("requestfinished", (request) => {
          if (request.url().includes("/api/desktop/session-transcript/")) transcriptAsks.push(request.url());
        });
        for (let notch = 0; notch < 4; notch += 1) {
          const asked = transcriptAsks.length;
          await page.mouse.wheel(0, -120);
          await until(async () => transcriptAsks.length > asked && !(await page.evaluate(
            (id) => DesktopShownTranscript.sessionRecords().loadingSessionHistory.has(id), session)), "the transcript asked for and answered");
        }
        await page.mouse.wheel(0, 120);
        await page.keyboard.type("x");
        await until(async () => (await frames.count("input")) > 0, "the typed key");
        assert.deepEqual((await frames.sent("input")).map((message) => message.data), ["x"], "the wheel sent nothing");
      },
    },
    {
      name: "the wheel over a full-screen program that asked for no mouse reports reaches it as the arrows, three a notch; " +
        "the view stays",
      async run() {
        const session = await shellWithLines("sh", 80);
        await newDesktopPage({ ipc: false });
        await paneShows(session, "line 79");
        await until(() => lastResize(session), "the pane's size");
        await focusPane(session);
        // The program shows every byte it reads, an escape as ^[, on the alternate screen.
        await page.keyboard.type("printf '\\033[?1049h'; stty -echo -icanon; echo RE''ADY; cat -v");
        await page.keyboard.press("Enter");
        await paneShows(session, "READY", "the program on its screen");
        const terminal = await wheelOver(session);
        await until(() => page.evaluate((id) => {
          const element = DesktopTerminalRecords.terminalElement(id);
          if (DesktopTerminalRecords.viewOf(id).line_offset === 0 && element.scrollTop === 0) return true;
          element.scrollTop = 0;
          element.dispatchEvent(new Event("scroll"));
          return false;
        }, session), "the top of the history in view");
        const topRow = (await rowsInView(session))[0];
        await frames.forget();

        await page.mouse.wheel(0, -100);
        await paneShows(session, "^[[A^[[A^[[A", "the program's arrows up");
        assert.equal(await terminal.evaluate((element) => element.scrollTop), 0, "the view at the top still");
        assert.equal((await rowsInView(session))[0], topRow);

        await terminal.evaluate((element) => { element.scrollTop = element.scrollHeight; });
        await until(() => terminal.evaluate((element) => element.scrollHeight - element.clientHeight - element.scrollTop <= 2), "the view at the bottom");
        await page.mouse.wheel(0, 100);
        await paneShows(session, "^[[A^[[A^[[A^[[B^[[B^[[B", "the program's arrows down");
        await page.keyboard.press("PageDown");
        await paneShows(session, "^[[A^[[A^[[A^[[B^[[B^[[B^[[6~", "the key's PageDown");
        assert.equal(await frames.inputs(), "\x1b[A\x1b[A\x1b[A\x1b[B\x1b[B\x1b[B\x1b[6~");
      },
    },
    {
      name: "a full-screen pane stays full screen across a reload",
      async run() {
        const first = await gateway.createShell("first");
        const second = await gateway.createShell("second");
        await gateway.setWindowStates([
          { session_id: first, history_entry_id: "entry-first" }, { session_id: second, history_entry_id: "entry-second" }]);
        await newDesktopPage({ ipc: false });
        await until(async () => (await page.locator(".card").count()) === 2, "two panes");
        await page.locator(`.card[data-session-id="${second}"] [data-fullscreen]`).click();
        await until(async () => (await page.locator(".card").count()) === 1, "one pane in full screen");
        await page.reload();
        await until(async () => (await page.locator(".card").count()) === 1, "full screen after the reload");
        assert.equal(await page.locator(".card").getAttribute("data-session-id"), second);
        await page.locator(`.card[data-session-id="${second}"] [data-fullscreen]`).click();
        await until(async () => (await page.locator(".card").count()) === 2, "both panes again");
      },
    },
    {
      name: "a full-screen program fills the rows reported, with no scroll-back above it",
      async run() {
        const session = await shellWithLines("sh", 200);
        await newDesktopPage({ ipc: false });
        await paneShows(session, "line 199");
        // The program reads its size when it starts: only once the session has the size the pane reported.
        // The page's resize and the test's input travel on different connections, in no set order.
        const reported = await until(() => lastResize(session), "the pane's size");
        await until(async () => {
          const { terminal } = await gateway.request({ type: "snapshot", session_id: session, line_count: 1 });
          return terminal.rows === reported.rows && terminal.columns === reported.columns;
        }, "the session at the pane's size");
        // The alternate screen, cleared, with the size the session was given in its first and last rows.
        await gateway.type(session, 'clear; printf "\\033[?1049h\\033[2J\\033[HTOP $(tput lines)\\033[$(tput lines);1HBOTTOM"; sleep 30\r');
        await until(async () => (await rowsInView(session)).some((row) => row.startsWith("BOTTOM")), "the program's screen");
        const rows = (await lastResize(session)).rows;
        const view = await until(async () => {
          const shown = await rowsInView(session);
          return shown[0].startsWith("TOP") ? shown : null;
        }, "the program's first row at the top of the view");
        await page.screenshot({ path: artifactPath("desktop_full_screen_program.png") });
        assert.equal(view[0], `TOP ${rows}`, "the program's size is the size reported");
        assert.equal(view.length, rows, view.join("\n"));
        assert.equal(view.at(-1), "BOTTOM");
      },
    },
    {
      name: "signing out and in again reports no size of a pane laid out while hidden",
      async run() {
        const session = await shellWithLines("sh", 60);
        await newDesktopPage({ ipc: true });
        await paneShows(session, "line 59");
        const size = await until(() => lastResize(session), "the pane's size");
        const before = (await frames.sent("resize")).length;
        await page.click("#velmoraLogoutButton");
        await until(() => page.locator("#velmoraLoginModal.open").count(), "the sign-in screen");
        await page.evaluate(() => window.__velmoraApplyLocale({ locale: "en", text: window.__VELMORA_TEXTS.en }));
        // The polls lay out the panes of the hidden frame.
        await settle(2);
        await page.fill("#velmoraUserId", ACCOUNT.id);
        await page.fill("#velmoraPassword", ACCOUNT.password);
        await page.click("#velmoraLogin");
        await page.locator(".app").waitFor({ state: "visible" });
        await paneShows(session, "line 59");
        await settle(2);
        const sizes = (await frames.sent("resize")).slice(before);
        assert.deepEqual(sizes.filter(({ columns, rows }) => columns !== size.columns || rows !== size.rows), [],
          `the pane was ${size.columns} x ${size.rows}`);
        const shown = await rowsInView(session);
        await page.screenshot({ path: artifactPath("desktop_signed_in_again.png") });
        assert.match(shown.at(-1), /[$#]$/, shown.join("\n"));
        assert.ok(shown.includes("line 59"), shown.join("\n"));
      },
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
      await c.run();
      assert.deepEqual(problems, [], c.name);
    });
  }
});

// Whether the session's terminal shows text on the screenshot.
async function terminalHasInk(pngFile, sessionId) {
  const box = await page.locator(`.terminal[data-focus="${sessionId}"]`).boundingBox();
  return screenshotHasInk(setup.browser.context, pngFile, box, { background: [12, 18, 24] });
}
