// Which pane the desktop page's keys and pastes reach, in a desktop-sized browser against the real
// gateway with real `sh` sessions: the pane the user chose, the pane shown alone in full screen, the
// pane whose context menu pastes; never a pane another client focused. Each case reads the `input`
// frames the page sent and the session each names.
import assert from "node:assert/strict";
import { after, afterEach, before, describe, test } from "node:test";

import { collectProblems, DESKTOP, launchBrowser, until } from "../support/browser.mjs";
import { FrameRecorder } from "../support/frame_recorder.mjs";
import { GatewayServer } from "../support/gateway_server.mjs";

const ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Ada" };
let browser;
let gateway;
let page;
let frames;
let problems;

before(async () => {
  browser = await launchBrowser(DESKTOP);
});

after(async () => {
  await browser.close();
});

afterEach(async () => {
  // A full-screen choice left in the page's storage would show in a later test's page of the same port.
  await page?.evaluate(() => window.localStorage.clear());
  await page?.close();
  await gateway?.stop();
  page = null;
  gateway = null;
});

// A signed-in page with the frames recorder; `storedFullscreenEntry` is the full-screen pane that
// the page's storage holds from an earlier visit.
async function openPage({ storedFullscreenEntry = null } = {}) {
  page = await browser.context.newPage();
  page.setDefaultTimeout(5000);
  frames = await FrameRecorder.install(page);
  if (storedFullscreenEntry) {
    await page.addInitScript((entry) => window.localStorage.setItem("desktop-ui-state",
      JSON.stringify({ fullscreen_history_entry_id: entry })), storedFullscreenEntry);
  }
  problems = collectProblems(page);
  await page.goto(gateway.url("/desktop"));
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
  gateway = await GatewayServer.start({ velmoraAccount: ACCOUNT, signedIn: true });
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
      // Sent as the pane went full screen, before it was drawn alone.
      const focused = (await frames.sent("focus")).map((message) => message.session_id);
      await typeLineInto(second, "echo meant-for-second", c.name);
      assert.equal(focused.at(-1), second, "the gateway told of the pane shown");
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
      await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: gateway.url("/").slice(0, -1) });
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
