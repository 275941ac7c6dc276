// Which pane the desktop page's keys and pastes reach, in a desktop-sized browser against the real
// gateway with real `sh` sessions: the pane the user chose, the pane shown alone in full screen, the
// pane whose context menu pastes; never a pane another client focused. Each case reads the `input`
// frames the page sent and the session each names.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterEach, describe, test } from "node:test";

import { DESKTOP, until } from "../support/browser.mjs";
import { pageTests } from "../support/page_tests.mjs";

const ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Ada" };
const setup = pageTests(DESKTOP);
let gateway;
let page;
let frames;
let problems;

afterEach(() => {
  for (const folder of folders.splice(0)) fs.rmSync(folder, { recursive: true, force: true });
});

// The shells' own folders, where the files their commands make show what each ran.
const folders = [];

// A shell started in a folder of its own: {id, folder}.
async function shellInFolder(title) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), `brovanthe-${title}-`));
  folders.push(folder);
  return { id: await gateway.createShell(title, folder), folder };
}

const madeFiles = (shell) => fs.readdirSync(shell.folder).sort();
const made = (shell, name, what) => until(() => fs.existsSync(path.join(shell.folder, name)), `${what}: ${name} made`);

// Every `input` frame sent since the last `frames.forget()` names `sessionId`.
async function allInputsTo(sessionId, what) {
  const aimedElsewhere = (await frames.sent("input")).filter((message) => message.session_id !== sessionId);
  assert.deepEqual(aimedElsewhere, [], `${what}: keys sent to another session`);
}

// A signed-in page with the frames recorder; `storedFullscreenEntry` is the full-screen pane that
// the page's storage holds from an earlier visit.
async function openPage({ storedFullscreenEntry = null } = {}) {
  const prepare = storedFullscreenEntry ? (opened) => opened.addInitScript((entry) => window.localStorage.setItem(
    "desktop-ui-state", JSON.stringify({ fullscreen_history_entry_id: entry })), storedFullscreenEntry) : null;
  ({ page, frames, problems } = await setup.newPage({ url: gateway.url("/desktop"), prepare }));
}

const card = (sessionId) => page.locator(`.card[data-session-id="${sessionId}"]`);
const terminal = (sessionId) => page.locator(`.terminal[data-focus="${sessionId}"]`);
const cardCount = (wanted) => until(async () => (await page.locator(".card").count()) === wanted, `${wanted} panes`);

// A click on the pane's title, as a user picks the pane to type into.
async function pickPane(sessionId) {
  await card(sessionId).locator(".card-head .label").click();
  await until(() => page.evaluate(() => document.activeElement && document.activeElement.id === "sink"), "the keys in the pane");
}

// Types `line` and Enter; every `input` frame sent from now on must name `sessionId`, and together
// they must be what was typed.
async function typeLineInto(sessionId, line, what) {
  await frames.forget();
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
  await until(async () => (await frames.inputs()) === line + "\r", `${what}: the line typed`);
  const aimedElsewhere = (await frames.sent("input")).filter((message) => message.session_id !== sessionId);
  assert.deepEqual(aimedElsewhere, [], `${what}: keys sent to another session`);
}

// Selects the first words of the row reading `words` with the mouse and copies them with Ctrl+C.
async function selectAndCopy(words) {
  const row = page.locator(".terminal-row", { hasText: new RegExp(`^${words}\\s*$`) });
  const box = await until(() => row.boundingBox(), "the row's place on the page");
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 60, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.press("Control+C");
  await until(async () => {
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    return copied.length > 1 && words.startsWith(copied);
  }, "the copied words");
}

// Chooses 粘贴 in the context menu of the session's terminal, with `text` on the clipboard; gives
// whether the menu offered Copy.
async function pasteThroughMenu(sessionId, text) {
  await page.evaluate((pasted) => navigator.clipboard.writeText(pasted), text);
  await frames.forget();
  await terminal(sessionId).click({ button: "right" });
  const copyOffered = !(await page.locator("#contextCopy").isDisabled());
  await page.locator("#contextPaste").click();
  return copyOffered;
}

// Two shells, the first and the second, with their path-history entries.
async function twoShells() {
  gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
  const first = await gateway.createShell("first");
  const second = await gateway.createShell("second");
  await gateway.setWindowStates([
    { session_id: first, history_entry_id: "entry-first" }, { session_id: second, history_entry_id: "entry-second" }]);
  return { first, second };
}

describe("the pane shown alone in full screen gets the keys", () => {
  const cases = [
    {
      name: "full screen by its button, after working in the other pane",
      async show({ first, second }) {
        await openPage();
        await cardCount(2);
        await pickPane(first);
        await card(second).locator("[data-fullscreen]").click();
      },
    },
    {
      name: "full screen restored after a reload, the other pane being the workspace's active one",
      async show({ first }) {
        await gateway.request({ type: "focus", session_id: first });
        await openPage({ storedFullscreenEntry: "entry-second" });
      },
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { first, second } = await twoShells();
      await c.show({ first, second });
      await cardCount(1);
      await card(second).waitFor();
      // Sent as the pane went full screen; the browser reports a sent frame some time after it went.
      const told = await until(async () => {
        const focused = (await frames.sent("focus")).map((message) => message.session_id);
        return focused.includes(second) && focused;
      }, "the gateway told of the pane shown");
      await typeLineInto(second, "echo meant-for-second", c.name);
      assert.equal(told.at(-1), second, "the gateway told of the pane shown last");
      assert.deepEqual(problems, []);
    });
  }
});

describe("the context menu's Paste goes to the pane right-clicked", () => {
  const cases = [
    {
      name: "a selection copied in the first pane, Paste in the second",
      async run({ first, second }) {
        await pickPane(first);
        await selectAndCopy("words-of-the-first");
        await pasteThroughMenu(second, "echo PASTE");
        return second;
      },
    },
    {
      name: "a copy in the first pane, work in the second, Paste in the first",
      async run({ first, second }) {
        await pickPane(first);
        await selectAndCopy("words-of-the-first");
        await terminal(second).click();
        await typeLineInto(second, "true", "the work in the second pane");
        // The press in the second pane let go of the copied words.
        const copyOffered = await pasteThroughMenu(first, "echo PASTE");
        assert.equal(copyOffered, false, "Copy offers the words of a selection let go");
        return first;
      },
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { first, second } = await twoShells();
      await gateway.type(first, "echo words-of-the''-first\r");
      await setup.allowClipboard(gateway);
      await openPage();
      await cardCount(2);
      const target = await c.run({ first, second });
      await until(async () => (await frames.inputs()) === "echo PASTE", "the clipboard's text pasted");
      assert.deepEqual((await frames.sent("input")).map((message) => message.session_id), [target]);
      assert.deepEqual(problems, []);
    });
  }
});

describe("another client's focus never moves the desktop's keys", () => {
  // A phone watching the second shell focuses it while the desktop works in the first; then a
  // workspace with the phone's choice reaches the desktop.
  const cases = [
    {
      name: "the desktop closes a third pane",
      async answer({ third }) {
        await card(third).locator("[data-close]").click();
        await cardCount(2);
      },
    },
    {
      name: "the desktop's connection comes back",
      async answer() {
        await frames.forget();
        await frames.dropConnection();
        await until(async () => (await frames.received("workspace")).length > 0, "the workspace after reconnecting");
      },
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { first, second } = await twoShells();
      const third = await gateway.createShell("third");
      await openPage();
      await cardCount(3);
      await pickPane(first);
      // The answer to the desktop's own focus comes first: any later workspace carries the phone's choice.
      await until(async () => (await frames.received("workspace")).some((message) => message.workspace.active_session_id === first),
        "the answer to the desktop's focus");
      await gateway.request({ type: "focus", session_id: second });
      await c.answer({ third });
      await typeLineInto(first, "echo meant-for-first", c.name);
      assert.deepEqual(problems, []);
    });
  }
});

describe("a game the page opens takes the keys", () => {
  // The games menu's game syncs its source and opens its session, as the backend answers.
  const cases = [
    { name: "a game whose session is open already", session: ({ second }) => second },
    { name: "a game whose session opens with the action", session: () => gateway.createShell("game") },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const shells = await twoShells();
      await gateway.script({ velmora_games: [{ id: "g1", slug: "star-hop", name: "Star Hop", status: "live" }] });
      await openPage();
      await cardCount(2);
      await pickPane(shells.first);
      const game = await c.session(shells);
      await gateway.script({ velmora_reply: { ok: true, path: "/games/star-hop", sessionId: game } });
      await page.click("#historyMenuButton");
      await page.locator("#historyMenuPanel .history-menu-item").click();
      await until(async () => (await page.locator("#historyMenuPanel .history-status").textContent()) === "完成", "the action done");
      await until(() => card(game).count(), "the game's pane");
      await page.keyboard.press("Escape");
      await typeLineInto(game, "echo meant-for-the-game", c.name);
      assert.deepEqual(problems, []);
    });
  }
});

test("after Escape closes the games menu, the keys reach the active pane again", async () => {
  const { first } = await twoShells();
  await openPage();
  await cardCount(2);
  await pickPane(first);
  await page.click("#historyMenuButton");
  await page.locator("#historyMenu.open").waitFor();
  await page.keyboard.press("Escape");
  await typeLineInto(first, "echo after-the-menu", "after the menu");
  assert.equal(await page.locator("#historyMenu.open").count(), 0, "Enter opened the menu again");
  assert.deepEqual(problems, []);
});

// Two shells in folders of their own, the page open on both, the first chosen.
async function twoShellsInFolders() {
  gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
  const first = await shellInFolder("first");
  const second = await shellInFolder("second");
  await openPage();
  await cardCount(2);
  await pickPane(first.id);
  return { first, second };
}

test("a composition stays in the pane where it began when a press in another pane ends it", async () => {
  const { first, second } = await twoShellsInFolders();
  await frames.forget();
  await page.keyboard.type("touch ");
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.imeSetComposition", { text: "composed", selectionStart: 8, selectionEnd: 8 });
  await terminal(second.id).click();
  await until(async () => (await frames.inputs()) === "touch composed", "the composition committed");
  await cdp.detach();
  await allInputsTo(first.id, "the composition");
  await typeLineInto(second.id, "touch typed-after", "the keys after the press");
  await made(second, "typed-after", "the line in the pane pressed");
  // Enter through the page, behind the composed text on the same socket.
  await pickPane(first.id);
  await typeLineInto(first.id, "", "the composed command's Enter");
  await made(first, "composed", "the composed command");
  assert.deepEqual(madeFiles(second), ["typed-after"]);
  assert.deepEqual(problems, []);
});

describe("a press on any part of a pane chooses it, with a selection left in another", () => {
  const parts = [
    { name: "the title", selector: ".card-head .label" },
    { name: "the folder text", selector: ".card-head .detail-text" },
    { name: "the pill", selector: ".card-head .phase" },
  ];
  for (const part of parts) {
    test(part.name, async () => {
      const { first, second } = await twoShellsInFolders();
      await gateway.type(first.id, "echo words-of-the''-first\r");
      const row = page.locator(".terminal-row", { hasText: /^words-of-the-first\s*$/ });
      const box = await until(() => row.boundingBox(), "the row's place on the page");
      await page.mouse.move(box.x + 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + 60, box.y + box.height / 2, { steps: 5 });
      await page.mouse.up();
      await until(() => page.evaluate(() => window.getSelection().toString().length > 1), "the selection");
      await card(second.id).locator(part.selector).click();
      await typeLineInto(second.id, "touch chosen", part.name);
      await made(second, "chosen", part.name);
      assert.deepEqual(madeFiles(first), []);
      assert.deepEqual(problems, []);
    });
  }
});

describe("a game that arrives late takes no keys typed since it was asked for", () => {
  const asks = [
    {
      name: "the games menu",
      action: "sync-source",
      outcome: "#historyMenuPanel .history-status",
      done: "完成",
      async ask() {
        await page.click("#historyMenuButton");
        await page.locator("#historyMenuPanel .history-menu-item").click();
        await page.keyboard.press("Escape");
      },
    },
    {
      name: "the create-game dialog",
      action: "create-game",
      outcome: "#velmoraStatus",
      done: "已创建",
      async ask() {
        await page.click("#targetMenuButton");
        await page.fill("#velmoraGameEnglishName", "Star Hop");
        await page.click("#velmoraCreate");
        await page.click("#velmoraClose");
      },
    },
  ];
  for (const c of asks) {
    test(c.name, async () => {
      const { first, second } = await twoShellsInFolders();
      await gateway.script({ velmora_games: [{ id: "g1", slug: "star-hop", name: "Star Hop", status: "live" }] });
      const game = await shellInFolder("game");
      await gateway.script({ velmora_reply: { ok: true, path: "/games/star-hop", sessionId: game.id } });
      await cardCount(3);
      // The reply waits until the user has chosen a pane and typed half a line.
      let answer;
      const answered = new Promise((resolve) => { answer = resolve; });
      let asked = false;
      // The reply names the game's session, as the backend's does once it has opened the game.
      await page.route(`**/api/velmora/${c.action}`, async (route) => {
        asked = true;
        await answered;
        const response = await route.fetch();
        await route.fulfill({ response, json: { ...(await response.json()), sessionId: game.id } });
      });
      await pickPane(second.id);
      await c.ask();
      await until(() => asked, "the request for the game");
      await pickPane(first.id);
      await frames.forget();
      await page.keyboard.type("touch half-");
      await until(async () => (await frames.inputs()) === "touch half-", "the first half typed");
      answer();
      await until(async () => (await page.locator(c.outcome).textContent()).startsWith(c.done), "the reply heard");
      // A focus sent for the game is answered with a workspace, which must be heard before typing on.
      if ((await frames.sent("focus")).some((message) => message.session_id === game.id)) {
        await until(async () => (await frames.received("workspace")).length > 0, "the answer to the game's focus");
      }
      await page.keyboard.type("line");
      await page.keyboard.press("Enter");
      await until(async () => (await frames.inputs()) === "touch half-line\r", "the whole line typed");
      await allInputsTo(first.id, c.name);
      await made(first, "half-line", c.name);
      assert.deepEqual(madeFiles(game), []);
      assert.deepEqual(problems, []);
    });
  }
});

// The full screen stored by the page is read again as the page starts.
async function reload() {
  await page.reload();
  await frames.forget();
}

describe("a saved full screen comes back only at the start, for the window it was saved for", () => {
  test("a window of the saved folder that arrives after the user chose a pane shows beside the others", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const first = await shellInFolder("first");
    const second = await shellInFolder("second");
    await gateway.setWindowStates([
      { session_id: first.id, history_entry_id: "entry-first" }, { session_id: second.id, history_entry_id: "entry-second" }]);
    await openPage({ storedFullscreenEntry: "entry-late" });
    await cardCount(2);
    await pickPane(first.id);
    await frames.forget();
    await page.keyboard.type("touch half-");
    await until(async () => (await frames.inputs()) === "touch half-", "the first half typed");
    // Another client opens a window in the saved folder.
    const late = await shellInFolder("late");
    await gateway.setWindowStates([{ session_id: first.id, history_entry_id: "entry-first" },
      { session_id: second.id, history_entry_id: "entry-second" }, { session_id: late.id, history_entry_id: "entry-late" }]);
    await until(async () => (await page.evaluate(() => DesktopFrame.desktopWindowStates().length)) === 3 &&
      (await page.locator(".card").count()) > 0 && (await card(late.id).count()) === 1, "the late window's pane");
    await page.keyboard.type("line");
    await page.keyboard.press("Enter");
    await until(async () => (await frames.inputs()) === "touch half-line\r", "the whole line typed");
    await allInputsTo(first.id, "the line");
    await made(first, "half-line", "the line");
    assert.equal(await page.locator(".card").count(), 3, "every pane shown");
    assert.deepEqual(madeFiles(late), []);
    assert.deepEqual(problems, []);
  });

  const reloads = [
    {
      name: "two panes in one folder: the one shown alone comes back",
      states: (first, second) => [
        { session_id: first.id, history_entry_id: "entry-same" }, { session_id: second.id, history_entry_id: "entry-same" }],
    },
    // The page learns a new window's folder with the next state poll, seconds later.
    { name: "a pane shown alone before its folder is known comes back", states: () => null },
  ];
  for (const c of reloads) {
    test(c.name, async () => {
      gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
      const first = await shellInFolder("first");
      const second = await shellInFolder("second");
      const states = c.states(first, second);
      if (states) await gateway.setWindowStates(states);
      await openPage();
      await cardCount(2);
      if (states) await until(async () => (await page.evaluate(() => DesktopFrame.desktopWindowStates().length)) === 2, "the folders known");
      await card(second.id).locator("[data-fullscreen]").click();
      await cardCount(1);
      await reload();
      await until(async () => (await page.evaluate(() => DesktopFrame.workspaceWindows().length)) === 2, "the workspace again");
      await cardCount(1);
      await card(second.id).waitFor();
      await typeLineInto(second.id, "touch alone", c.name);
      await made(second, "alone", c.name);
      assert.deepEqual(madeFiles(first), []);
      assert.deepEqual(problems, []);
    });
  }

  test("a full-screen window closed by another client is forgotten: a later window of its folder shows beside the others", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const first = await shellInFolder("first");
    const second = await shellInFolder("second");
    const states = [{ session_id: first.id, history_entry_id: "entry-first" }, { session_id: second.id, history_entry_id: "entry-second" }];
    await gateway.setWindowStates(states);
    await openPage();
    await cardCount(2);
    await until(async () => (await page.evaluate(() => DesktopFrame.desktopWindowStates().length)) === 2, "the folders known");
    await card(second.id).locator("[data-fullscreen]").click();
    await cardCount(1);
    await gateway.request({ type: "close_session", session_id: second.id });
    // The page hears of another client's close with its next state poll.
    await card(first.id).waitFor({ timeout: 20000 });
    await reload();
    await cardCount(1);
    // Another client opens a window in the folder of the pane that was shown alone.
    const later = await shellInFolder("later");
    await gateway.setWindowStates([states[0], { session_id: later.id, history_entry_id: "entry-second" }]);
    await until(async () => (await page.evaluate(() => DesktopFrame.desktopWindowStates().length)) === 2, "the later window's folder known");
    await cardCount(2);
    await pickPane(first.id);
    await typeLineInto(first.id, "touch first-still", "after the later window");
    await made(first, "first-still", "the line");
    assert.equal(await page.locator(".card").count(), 2, "every pane shown");
    assert.deepEqual(problems, []);
  });
});

describe("a closed active session passes its keys to no other", () => {
  const closes = [
    { name: "by its own close button", close: (closed) => card(closed.id).locator("[data-close]").click() },
    { name: "by another client", close: (closed) => gateway.request({ type: "close_session", session_id: closed.id }) },
    {
      name: "its program ended, then closed",
      async close(closed) {
        await gateway.type(closed.id, "\x15exit\r");
        await until(async () => (await card(closed.id).locator(".phase").textContent()) === "断开", "the program's end shown");
        await gateway.request({ type: "close_session", session_id: closed.id });
      },
    },
  ];
  for (const c of closes) {
    test(c.name, async () => {
      const { first, second } = await twoShellsInFolders();
      await frames.forget();
      await page.keyboard.type("echo bu");
      await until(async () => (await frames.inputs()) === "echo bu", "the first half typed");
      await c.close(first);
      await cardCount(1);
      // Run in the other session, the rest of the line would make a file there.
      await page.keyboard.type("ild > rest-of-line");
      await page.keyboard.press("Enter");
      await allInputsTo(first.id, "the rest of the line");
      assert.equal(await page.locator(".card.active").count(), 0, "a pane shown as having the keys");
      await pickPane(second.id);
      await typeLineInto(second.id, "touch chosen-after", c.name);
      await made(second, "chosen-after", c.name);
      assert.deepEqual(madeFiles(second), ["chosen-after"], "the rest of the line ran in the other session");
      assert.deepEqual(problems, []);
    });
  }
});

test("a pane's close button gives the keys back at once: nothing is dropped, Space closes nothing more", async () => {
  const { first, second } = await twoShellsInFolders();
  // A shell that ignores the hang-up is ended only after its grace: the close is answered late.
  await gateway.type(second.id, "trap '' HUP\r");
  await frames.forget();
  await card(second.id).locator("[data-close]").click();
  await page.keyboard.type("touch six a");
  await page.keyboard.press("Enter");
  await until(async () => (await frames.inputs()) === "touch six a\r", "the whole line typed");
  await allInputsTo(first.id, "after the close button");
  await made(first, "six", "the line");
  await made(first, "a", "the line");
  assert.deepEqual((await frames.sent("close_session")).map((message) => message.session_id), [second.id]);
  await cardCount(1);
  assert.deepEqual(problems, []);
});
