// The desktop page as a browser tab meets it (no native window), its toolbar at the window's widths,
// and its panes' views: the transcript, the ends of the history, full screen, and the rows a pane
// reports against the rows it shows. The real gateway with real `sh` sessions and the fake desktop side.
import assert from "node:assert/strict";
import { after, afterEach, before, describe, test } from "node:test";

import { artifactPath, collectProblems, DESKTOP, launchBrowser, until } from "../support/browser.mjs";
import { FrameRecorder } from "../support/frame_recorder.mjs";
import { GatewayServer } from "../support/gateway_server.mjs";

const ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Ada" };
// An account name long enough to crowd the toolbar at the window's smallest width.
const LONG_ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Augusta Ada King-Noel, Countess of Lovelace and Baroness of Ockham" };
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
  await page?.close();
  await gateway?.stop();
  page = null;
  gateway = null;
});

// A page of its own with the frames recorder; `ipc` stands for the program's window, recording the
// messages it would receive.
async function newDesktopPage({ ipc = false, viewport = DESKTOP.viewport } = {}) {
  page = await browser.context.newPage();
  page.setDefaultTimeout(5000);
  await page.setViewportSize(viewport);
  frames = await FrameRecorder.install(page);
  if (ipc) {
    await page.addInitScript(() => {
      window.windowMessages = [];
      window.ipc = { postMessage: (message) => window.windowMessages.push(message) };
    });
  }
  problems = collectProblems(page);
  await page.goto(gateway.url("/desktop"));
}

const paneLines = (sessionId) => page.locator(`.terminal[data-focus="${sessionId}"] .terminal-row`).evaluateAll(
  (rows) => rows.map((row) => row.textContent.trim()));
const paneShows = (sessionId, wanted, what) =>
  until(() => paneLines(sessionId).then((lines) => lines.includes(wanted)), what ?? `the line "${wanted}"`);

async function focusPane(sessionId) {
  await page.locator(`.card[data-session-id="${sessionId}"] .card-head .label`).click();
  await until(() => page.evaluate(() => document.activeElement && document.activeElement.id === "sink"), "the sink focused");
}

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

const lastResize = async (sessionId) => (await frames.sent("resize")).filter((message) => message.session_id === sessionId).at(-1);

describe("desktop page in a browser tab", () => {
  test("the window's controls are hidden, EN switches the page itself, Paste reads the browser's clipboard", async () => {
    gateway = await GatewayServer.start({ velmoraAccount: ACCOUNT });
    const session = await gateway.createShell("sh");
    await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: gateway.url("/").slice(0, -1) });
    await newDesktopPage();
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

    await page.fill("#velmoraUserId", ACCOUNT.id);
    await page.fill("#velmoraPassword", ACCOUNT.password);
    await page.click("#velmoraLogin");
    await page.locator(".app").waitFor({ state: "visible" });
    for (const selector of hidden) assert.equal(await page.locator(selector).isVisible(), false, selector);
    await until(() => page.locator(`.card[data-session-id="${session}"]`).count(), "the pane");
    await focusPane(session);

    await page.evaluate(() => navigator.clipboard.writeText("echo from the clipboard"));
    await frames.forget();
    await page.locator(`.terminal[data-focus="${session}"]`).click({ button: "right" });
    await page.locator("#contextPaste").click();
    await until(async () => (await frames.inputs()) === "echo from the clipboard", "the clipboard's text typed");
    assert.deepEqual(problems, []);
  });
});

describe("desktop page's toolbar", () => {
  test("one line at the window's widths, in both languages, the account name giving way first", async () => {
    gateway = await GatewayServer.start({ velmoraAccount: LONG_ACCOUNT, signedIn: true });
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
        const session = await gateway.createShell("agent");
        await gateway.type(session, "echo ready\r");
        const transcript = Array.from({ length: 80 }, (_, i) => `> transcript line ${i}`).join("\n");
        await newDesktopPage();
        // The fake desktop keeps no agent's conversation: the gateway's answer for one that has.
        await page.route("**/api/desktop/session-transcript/*", (route) =>
          route.fulfill({ contentType: "application/json", body: JSON.stringify({ available: true, text: transcript }) }));
        await paneShows(session, "ready");
        await focusPane(session);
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
      name: "the wheel and PageDown at the bottom reach the program as PageDown",
      async run() {
        const session = await shellWithLines("sh", 40);
        await newDesktopPage();
        await paneShows(session, "line 39");
        await focusPane(session);
        const terminal = page.locator(`.terminal[data-focus="${session}"]`);
        await until(() => terminal.evaluate((element) => element.scrollHeight - element.clientHeight - element.scrollTop <= 2), "the view at the bottom");
        await frames.forget();
        const box = await terminal.boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.wheel(0, 200);
        await until(async () => (await frames.inputs()) === "\x1b[6~", "the wheel's PageDown");
        await page.keyboard.press("PageDown");
        await until(async () => (await frames.inputs()) === "\x1b[6~\x1b[6~", "the key's PageDown");
      },
    },
    {
      name: "a full-screen pane stays full screen across a reload",
      async run() {
        const first = await gateway.createShell("first");
        const second = await gateway.createShell("second");
        await gateway.setWindowStates([
          { session_id: first, history_entry_id: "entry-first" }, { session_id: second, history_entry_id: "entry-second" }]);
        await newDesktopPage();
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
        await newDesktopPage();
        await paneShows(session, "line 199");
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
        // Long enough for the polls to lay out the panes of the hidden frame.
        await new Promise((resolve) => setTimeout(resolve, 2000));
        await page.fill("#velmoraUserId", ACCOUNT.id);
        await page.fill("#velmoraPassword", ACCOUNT.password);
        await page.click("#velmoraLogin");
        await page.locator(".app").waitFor({ state: "visible" });
        await paneShows(session, "line 59");
        await new Promise((resolve) => setTimeout(resolve, 1000));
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
      gateway = await GatewayServer.start({ velmoraAccount: ACCOUNT, signedIn: true });
      await c.run();
      assert.deepEqual(problems, [], c.name);
    });
  }
});
