// The desktop page's dialogs in a desktop-sized browser, served by the real gateway with the fake
// desktop side scripted per test: the game platform's menu and create-game dialog, the pairing and
// upgrade dialogs, and the recharge dialog.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { artifactPath, DESKTOP, until } from "../support/browser.mjs";
import { pageTests } from "../support/page_tests.mjs";

const HOSTILE = "<img src=x onerror=alert(1)>";
const ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Ada" };
const CAPTCHA_PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";
const QR_SVG = "data:image/svg+xml;base64," + Buffer.from(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 3 3"><rect width="1" height="1"/><rect x="2" y="2" width="1" height="1"/></svg>')
  .toString("base64");
const setup = pageTests(DESKTOP);
let gateway;
let page;
let frames;
let problems;

// A page of its own; `window.open` records the addresses the page hands to the browser. Page errors
// and alert() calls are collected in `problems`.
async function newDesktopPage() {
  const prepare = (opened) => opened.addInitScript(() => {
    window.openedWindows = [];
    window.open = (...args) => {
      window.openedWindows.push(args);
      return null;
    };
  });
  ({ page, frames, problems } = await setup.newPage({ url: gateway.url("/desktop"), prepare }));
}

const text = (selector) => page.locator(selector).textContent();
const textBecomes = (selector, wanted) =>
  until(async () => (await text(selector)) === wanted, `${selector} to read ${JSON.stringify(wanted)}`);
const requestTo = (route) => page.waitForRequest((request) => request.url().endsWith(route));
// Every request to `route` from now on, as it is made.
function recordRequestsTo(route) {
  const requests = [];
  page.on("request", (request) => {
    if (request.url().endsWith(route)) requests.push(request);
  });
  return requests;
}
const isOpen = (id) => page.locator(`#${id}`).evaluate((element) => element.classList.contains("open"));

describe("desktop dialogs", () => {
  test("sign-up, the games menu and its actions, create game, sign-out", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT });
    await gateway.script({
      velmora_games: [
        { id: "g1", slug: "star-hop", name: HOSTILE, status: "live" },
        { slug: "only-slug" },
        { name: "No Id" },
      ],
      velmora_reply: { ok: true, url: "https://games.example/star-hop" },
    });
    await newDesktopPage();
    await until(() => isOpen("velmoraLoginModal"), "the sign-in screen");

    await page.click("#velmoraAuthSwitch");
    assert.equal(await page.locator("#velmoraRegisterFields").isVisible(), true);
    assert.equal(await page.locator("#velmoraLoginFields").isVisible(), false);
    await page.fill("#velmoraRegisterEmail", "grace@example.com");
    await page.fill("#velmoraRegisterName", "Grace ");
    await page.fill("#velmoraRegisterPassword", "pw");
    const register = requestTo("/api/velmora/register");
    await page.press("#velmoraRegisterPassword", "Enter");
    assert.deepEqual((await register).postDataJSON(), { email: "grace@example.com", name: "Grace ", password: "pw" });
    await page.locator(".app").waitFor({ state: "visible" });
    assert.equal(await text("#velmoraLoginButton"), "Grace ");

    // The menu: one entry per game, every value as text; the ids fall back on the slug.
    await page.click("#historyMenuButton");
    await until(() => page.locator("#historyMenuPanel .history-item").count().then((count) => count === 3), "three games");
    const entries = await page.locator("#historyMenuPanel .history-item").evaluateAll((items) => items.map((item) => [
      item.dataset.velmoraGame, item.dataset.velmoraSlug, item.querySelector(".menu-badge").textContent,
      item.querySelector(".menu-path").textContent, item.querySelector(".menu-time").textContent]));
    assert.deepEqual(entries, [
      ["g1", "star-hop", "live", HOSTILE, "star-hop"],
      ["only-slug", "only-slug", "game", "only-slug", "only-slug"],
      ["", "", "game", "No Id", ""],
    ]);
    assert.equal(await page.locator("#historyMenuPanel img").count(), 0);
    const panel = await page.locator("#historyMenuPanel").boundingBox();
    assert.ok(panel.width >= 980, `the menu is ${panel.width} px wide`);

    // An action's outcome shows under its game, in the menu, which stays open for it. A game with
    // neither id nor slug sends nothing.
    const outcomeOf = (index) => `#historyMenuPanel .history-item:nth-child(${index + 1}) .history-status`;
    await page.locator("#historyMenuPanel .history-item").nth(2).getByText("上传测试").click();
    assert.equal(await page.locator("#historyMenu.open").count(), 1, "the menu stays open");
    assert.equal(await text(outcomeOf(2)), "请选择游戏");

    const publish = requestTo("/api/velmora/publish");
    await page.locator("#historyMenuPanel .history-item").first().getByText("正式发布").click();
    assert.deepEqual((await publish).postDataJSON(), { gameId: "g1", slug: "star-hop" });
    await textBecomes(outcomeOf(0), "完成：https://games.example/star-hop");
    await page.screenshot({ path: artifactPath("desktop_dialogs_games_menu.png") });
    await page.click(`${outcomeOf(0)} a`);
    assert.deepEqual(await page.evaluate(() => window.openedWindows.at(-1)),
      ["https://games.example/star-hop", "_blank", "noopener,noreferrer"], "the address opens in the browser");

    await gateway.script({ velmora_reply: { ok: true, url: "https://games.example/star-hop/test" } });
    const upload = requestTo("/api/velmora/upload-test");
    await page.locator("#historyMenuPanel .history-item").first().getByText("上传测试").click();
    assert.deepEqual((await upload).postDataJSON(), { gameId: "g1", slug: "star-hop" });
    await textBecomes(outcomeOf(0), "完成：https://games.example/star-hop/test");
    assert.equal(await text(outcomeOf(2)), "请选择游戏", "each game keeps its own outcome");
    await gateway.script({ fail: { "velmora/upload-test": HOSTILE } });
    await page.locator("#historyMenuPanel .history-item").first().getByText("上传测试").click();
    await textBecomes(outcomeOf(0), HOSTILE);
    assert.equal(await page.locator("#historyMenuPanel img").count(), 0);
    assert.equal(await text("#velmoraStatus"), "", "nothing went to the closed create-game dialog");

    // Create game: the names as typed, an empty price as 0; the created path shows and the list reloads.
    await page.click("#targetMenuButton");
    assert.equal(await isOpen("velmoraModal"), true);
    assert.equal(await text("#velmoraStatus"), "", "opening clears the status");
    await page.fill("#velmoraGameEnglishName", "Metal Runner ");
    await page.fill("#velmoraGameChineseName", "金属跑酷");
    await page.fill("#velmoraGamePrice", "");
    const create = requestTo("/api/velmora/create-game");
    const reload = page.waitForRequest((request) => request.url().endsWith("/api/velmora/list-games"));
    await page.click("#velmoraCreate");
    assert.deepEqual((await create).postDataJSON(), { englishName: "Metal Runner ", chineseName: "金属跑酷", priceCents: 0 });
    await reload;
    await textBecomes("#velmoraStatus", "已创建：/fake/velmora-games/metal-runner");
    await until(() => page.locator("#historyMenuPanel .menu-path", { hasText: "金属跑酷" }).count(), "the new game in the menu");
    assert.equal(await isOpen("velmoraModal"), true, "the dialog stays open, the created path shown");
    assert.deepEqual(await Promise.all(["#velmoraGameEnglishName", "#velmoraGameChineseName", "#velmoraGamePrice"].map(
      (field) => page.inputValue(field))), ["Metal Runner ", "金属跑酷", ""], "the created game's fields as they were");

    // A refusal holding markup shows as it was written.
    await gateway.script({ fail: { "velmora/create-game": HOSTILE } });
    await page.fill("#velmoraGameEnglishName", "Metal Runner ");
    await page.press("#velmoraGameEnglishName", "Enter");
    await textBecomes("#velmoraStatus", HOSTILE);
    assert.equal(await page.locator("#velmoraModal img").count(), 0);
    assert.equal(await isOpen("velmoraModal"), true, "the dialog stays open with its fields");
    assert.equal(await page.inputValue("#velmoraGameEnglishName"), "Metal Runner ");

    await page.mouse.click(5, 5);
    assert.equal(await isOpen("velmoraModal"), false, "its backdrop closes it");
    await page.click("#velmoraLogoutButton");
    await until(() => isOpen("velmoraLoginModal"), "the sign-in screen again");
    assert.equal(await page.locator(".app").isVisible(), false);
    assert.equal(await text("#historyMenuPanel"), "请先登录");
    assert.equal(await page.inputValue("#velmoraRegisterPassword"), "", "signing out empties the password");
    assert.deepEqual(problems, []);
  });

  test("upgrade dialog: closable or not, a refused confirmation, busy progress, the end; then pairing", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    await gateway.createShell("sh");
    const items = [{ name: "codex", current_version: "1.0", latest_version: "1.1" }, { name: HOSTILE }];
    await gateway.script({
      upgrade: { visible: true, can_close: false, message: "有新版本", items },
      relay: { status: "auth required", auth_required: true, captcha_key: "k1", captcha_image: CAPTCHA_PNG },
      fail: { confirm_upgrade: "升级服务不可用" },
    });
    await newDesktopPage();
    await until(() => isOpen("upgradeModal"), "the upgrade dialog");
    assert.equal(await text("#upgradeStatus"), "有新版本");
    assert.deepEqual(await page.locator("#upgradeList .upgrade-item").evaluateAll((blocks) => blocks.map((block) => block.textContent)),
      ["codex当前版本 1.0最新版本 1.1", `${HOSTILE}当前版本 -最新版本 -`]);
    const controls = () => page.evaluate(() => ["upgradeConfirm", "upgradeCancel", "upgradeClose"].map(
      (id) => document.getElementById(id).disabled));
    assert.deepEqual(await controls(), [false, true, true], "not closable: cancel and close disabled");
    assert.equal(await page.locator("#upgradeProgress").isVisible(), false, "no progress yet");

    // The gateway refuses: the refusal shows until the next poll of the desktop state brings the
    // backend's prompt back, which may be at once. Every text the status shows is recorded, so the
    // refusal is seen however short its time; then what stays is checked: the prompt, still open and
    // not closable, which can be confirmed again.
    await page.evaluate(() => {
      const status = document.getElementById("upgradeStatus");
      window.upgradeStatusTexts = [];
      new MutationObserver(() => window.upgradeStatusTexts.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
    const refusal = page.waitForResponse((response) => response.url().endsWith("/api/desktop/confirm-upgrade"));
    await page.click("#upgradeConfirm");
    assert.notEqual((await refusal).status(), 200);
    await until(() => page.evaluate(() => window.upgradeStatusTexts.includes("升级服务不可用")), "the refusal shown");
    await until(async () => (await text("#upgradeStatus")) === "有新版本" &&
      JSON.stringify(await controls()) === JSON.stringify([false, true, true]), "the backend's prompt again");
    assert.equal(await isOpen("upgradeModal"), true, "the refusal leaves the dialog open");

    // Accepted: busy without a figure shows 15 %, then the backend's progress through the poll.
    await gateway.script({
      fail: { confirm_upgrade: null },
      after: { confirm_upgrade: { upgrade: { visible: true, busy: true, can_close: false, message: "正在安装", items } } },
    });
    await page.click("#upgradeConfirm");
    await textBecomes("#upgradeStatus", "正在安装");
    assert.equal(await text("#upgradeProgress"), "15%");
    assert.deepEqual(await controls(), [true, true, true]);
    await gateway.script({ upgrade: { visible: true, busy: true, can_close: false, progress_percent: 60, items } });
    await textBecomes("#upgradeProgress", "60%");
    assert.equal(await page.locator("#upgradeProgress").evaluate((bar) => bar.style.getPropertyValue("--progress")), "60%");
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 5);
    assert.equal(await isOpen("upgradeModal"), true, "a busy upgrade cannot be dismissed");

    // The end: the page asks the panes for whole snapshots and stops polling.
    await page.evaluate(() => {
      window.fullSnapshotAsks = 0;
      const original = DesktopPaneWatches.watchShownTerminals;
      DesktopPaneWatches.watchShownTerminals = (full) => {
        if (full) window.fullSnapshotAsks += 1;
        return original(full);
      };
    });
    await gateway.script({
      upgrade: { visible: true, can_close: true, progress_percent: 100, message: "升级完成", items },
      after: { dismiss_upgrade: { upgrade: { visible: false } } },
    });
    await textBecomes("#upgradeStatus", "升级完成");
    assert.equal(await page.evaluate(() => window.fullSnapshotAsks), 1);
    assert.equal(await page.evaluate(() => DesktopUpgradeDialog.pollTimer()), null);
    const dismiss = requestTo("/api/desktop/dismiss-upgrade");
    await page.mouse.click(5, 5);
    await dismiss;
    assert.equal(await isOpen("upgradeModal"), false);

    // Pairing: the captcha first, then the QR code and the link.
    await page.click("#relayBtn");
    await until(() => page.locator("#captchaRow.open").count(), "the captcha block");
    assert.equal(await page.locator("#captchaImage").getAttribute("src"), CAPTCHA_PNG);
    assert.equal(await text("#relayQrPlaceholder"), "验证码通过后显示二维码");
    assert.equal(await page.locator("#relayQr").isVisible(), false);
    assert.equal(await text("#relayStatus"), "", "the relay's own progress words stay quiet");

    await gateway.script({ fail: { relay_login: "验证码错误" } });
    await frames.forget();
    await page.fill("#captchaInput", " 12ab ");
    await page.press("#captchaInput", "Enter");
    await textBecomes("#relayStatus", "验证码错误");
    assert.deepEqual(await frames.sent("input"), [], "the captcha typed reached no session");

    const link = "https://relay.example/pair?code=7";
    await gateway.script({
      fail: { relay_login: null },
      after: { relay_login: { relay: { status: " Relay rejected <b>one</b> phone ", pairing_qr_svg: QR_SVG, pairing_link: link } } },
    });
    const login = requestTo("/api/desktop/relay-login");
    await page.press("#captchaInput", "Enter");
    assert.deepEqual((await login).postDataJSON(), { captcha_key: "k1", captcha_code: "12ab" });
    await page.locator("#relayQr").waitFor({ state: "visible" });
    assert.equal(await page.locator("#relayQr").getAttribute("src"), QR_SVG);
    assert.equal(await page.locator("#captchaRow.open").count(), 0);
    assert.equal(await page.locator("#relayQrPlaceholder").isVisible(), false);
    assert.equal(await page.inputValue("#captchaInput"), "");
    assert.equal(await text("#relayStatus"), "Relay rejected <b>one</b> phone");
    await page.screenshot({ path: artifactPath("desktop_dialogs_pairing.png") });

    await setup.allowClipboard(gateway);
    await page.click("#copyPairing");
    await textBecomes("#relayStatus", "复制成功");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);

    // Only its close button closes it.
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 5);
    assert.equal(await isOpen("relayModal"), true);
    await page.click("#closeRelay");
    assert.equal(await isOpen("relayModal"), false);
    assert.deepEqual(problems, []);
  });

  test("keys on a focused dialog button press it there and never reach the session behind", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("sh");
    const link = "https://relay.example/pair?code=9";
    await gateway.script({
      upgrade: { visible: true, can_close: true, message: "有新版本", items: [{ name: "codex" }] },
      after: { confirm_upgrade: { upgrade: { visible: false } } },
      relay: { status: "", pairing_qr_svg: QR_SVG, pairing_link: link },
    });
    await newDesktopPage();
    await until(() => page.locator(`.card[data-session-id="${session}"]`).count(), "the pane");
    await until(() => isOpen("upgradeModal"), "the upgrade dialog");
    await frames.forget();

    // Letters on "确定升级" do nothing; Enter presses it.
    await page.focus("#upgradeConfirm");
    await page.keyboard.type("ls");
    assert.equal(await isOpen("upgradeModal"), true);
    const confirm = requestTo("/api/desktop/confirm-upgrade");
    await page.keyboard.press("Enter");
    await confirm;
    await until(async () => !(await isOpen("upgradeModal")), "the upgrade dialog closed");

    // Space and Enter on the recharge chips choose them.
    await page.click("#rechargeBtn");
    await page.focus('[data-recharge-amount="20"]');
    await page.keyboard.press("Space");
    await page.focus('[data-recharge-method="paypal"]');
    await page.keyboard.press("Enter");
    assert.equal(await page.inputValue("#rechargeAmount"), "20");
    assert.deepEqual(await page.locator("#rechargeModal .chip.active").evaluateAll((chips) => chips.map(
      (chip) => chip.dataset.rechargeAmount || chip.dataset.rechargeMethod)), ["20", "paypal"]);
    await page.keyboard.press("Escape");

    // Enter on "复制" copies the pairing link.
    await setup.allowClipboard(gateway);
    await page.click("#relayBtn");
    await page.locator("#copyPairing").waitFor({ state: "visible" });
    await page.focus("#copyPairing");
    await page.keyboard.press("Enter");
    await textBecomes("#relayStatus", "复制成功");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);

    assert.deepEqual(await frames.sent("input"), [], "no key reached the session");
    assert.deepEqual(problems, []);
  });

  test("create game: a second Enter or click while the create runs sends nothing more", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    await newDesktopPage();
    await page.locator(".app").waitFor({ state: "visible" });
    const creates = recordRequestsTo("/api/velmora/create-game");
    // The platform's answer waits until the test lets it go: every press below comes while it runs.
    let answer;
    const answered = new Promise((resolve) => { answer = resolve; });
    await page.route("**/api/velmora/create-game", async (route) => {
      await answered;
      await route.continue();
    });
    await page.click("#targetMenuButton");
    await page.fill("#velmoraGameEnglishName", "Metal Runner");
    await page.fill("#velmoraGameChineseName", "金属跑酷");
    await page.press("#velmoraGameEnglishName", "Enter");
    await page.press("#velmoraGameChineseName", "Enter");
    await page.locator("#velmoraCreate").dblclick({ force: true });
    assert.equal(await page.locator("#velmoraCreate").isDisabled(), true, "the action is busy");
    // A round trip the page makes after the presses: a create they sent would have left before it.
    await page.evaluate(() => DesktopFrame.api("/api/desktop/state"));
    assert.equal(creates.length, 1);

    answer();
    await textBecomes("#velmoraStatus", "已创建：/fake/velmora-games/metal-runner");
    // Free again once the list of games, with the new one, is loaded.
    await until(async () => !(await page.locator("#velmoraCreate").isDisabled()), "the create button free again");
    assert.equal(await isOpen("velmoraModal"), true, "the dialog stays open");
    assert.deepEqual([await page.inputValue("#velmoraGameEnglishName"), await page.inputValue("#velmoraGameChineseName")],
      ["Metal Runner", "金属跑酷"], "its fields as they were");
    assert.deepEqual(problems, []);
  });

  test("no key reaches the session behind an open dialog or menu, wherever a click left the focus", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    const session = await gateway.createShell("sh");
    await gateway.script({
      velmora_games: [{ id: "g1", slug: "star-hop", name: "Star Hop", status: "live" }],
      velmora_reply: { ok: true },
      balance: { balance: 100, total_recharge: 100, total_consume: 0 },
      relay: { status: "", pairing_qr_svg: QR_SVG, pairing_link: "https://relay.example/pair?code=5" },
      after: { dismiss_upgrade: { upgrade: { visible: false } } },
    });
    await newDesktopPage();
    const pane = page.locator(`.card[data-session-id="${session}"]`);
    await until(() => pane.count(), "the pane");
    const focusedIn = (id) => page.evaluate((wanted) => document.getElementById(wanted).contains(document.activeElement), id);
    const menuOpen = () => page.locator("#historyMenu.open").count().then((count) => count === 1);
    const openGamesMenu = async () => {
      await page.click("#historyMenuButton");
      await page.locator("#historyMenuPanel .history-item").waitFor();
    };
    // Each dialog with where a click takes the focus from its controls, and what Escape does to it.
    const cases = [
      { name: "recharge, its title", open: "#rechargeBtn", dialog: "rechargeModal", click: "#rechargeModal .modal-title", closes: true },
      { name: "recharge, a balance box", open: "#rechargeBtn", dialog: "rechargeModal", click: "#rechargeModal .stat-box", closes: true },
      { name: "relay, its title", open: "#relayBtn", dialog: "relayModal", click: "#relayTitle", closes: false },
      { name: "relay, the QR code", open: "#relayBtn", dialog: "relayModal", click: "#relayModal .qr-stage", closes: false },
      { name: "relay, its backdrop", open: "#relayBtn", dialog: "relayModal", click: { x: 5, y: 5 }, closes: false },
      { name: "create game, its title", open: "#targetMenuButton", dialog: "velmoraModal", click: "#velmoraModal .modal-title", closes: true },
      { name: "games menu, 上传测试", open: openGamesMenu, menu: true, click: '#historyMenuPanel .menu-confirm-btn:has-text("上传测试")' },
      { name: "games menu, 正式发布", open: openGamesMenu, menu: true, click: '#historyMenuPanel .menu-confirm-btn:has-text("正式发布")' },
      {
        name: "upgrade, its text",
        async open() {
          await gateway.script({ upgrade: { visible: true, can_close: true, message: "有新版本", items: [{ name: "codex" }] } });
          // What the page's poll does, without waiting for it.
          await page.evaluate(() => DesktopFrame.refreshDesktopState());
        },
        dialog: "upgradeModal", click: ".upgrade-copy", closes: true,
      },
    ];
    for (const c of cases) {
      await pane.locator(".label").click();
      await until(() => page.evaluate(() => document.activeElement.id === "sink"), `${c.name}: the terminal's keys`);
      await frames.forget();
      if (typeof c.open === "string") await page.click(c.open);
      else await c.open();
      if (c.dialog) {
        await until(() => isOpen(c.dialog), `${c.name}: the dialog`);
        assert.ok(await focusedIn(c.dialog), `${c.name}: the focus moved into the dialog`);
        // The balance loads: a recharge dialog at work keeps Escape from closing it.
        if (c.dialog === "rechargeModal") await textBecomes("#rechargeBalance", "1.00");
      }
      if (typeof c.click === "string") await page.locator(c.click).first().click();
      else await page.mouse.click(c.click.x, c.click.y);
      if (c.dialog) assert.ok(await focusedIn(c.dialog), `${c.name}: the focus stays in the dialog after the click`);
      await page.keyboard.type("touch x");
      await page.keyboard.press("Enter");
      await page.keyboard.press("Tab");
      if (c.dialog) assert.ok(await focusedIn(c.dialog), `${c.name}: Tab stays in the dialog`);
      const dismissed = c.dialog === "upgradeModal" ? requestTo("/api/desktop/dismiss-upgrade") : null;
      await page.keyboard.press("Escape");
      assert.deepEqual(await frames.sent("input"), [], `${c.name}: no key reached the session`);
      if (c.menu) assert.equal(await menuOpen(), false, `${c.name}: Escape closes the menu`);
      else assert.equal(await isOpen(c.dialog), !c.closes, `${c.name}: Escape ${c.closes ? "closes" : "keeps"} the dialog`);
      await (await dismissed)?.response();
      if (c.dialog === "relayModal") await page.click("#closeRelay");
    }

    // The same keys on the pane itself do reach the session.
    await pane.locator(".label").click();
    await page.keyboard.type("x");
    await until(async () => (await frames.inputs()) === "x", "the key typed into the pane");
    assert.deepEqual(problems, []);
  });

  // The relay service down: no captcha comes, and the relay's status holds its (English) failure.
  for (const { locale, unavailable } of [
    { locale: "zh", unavailable: "无法连接中继服务，未能获取验证码" },
    { locale: "en", unavailable: "The relay service cannot be reached: no captcha came" },
  ]) {
    test(`pairing without a relay service reports the failure as one, in the page's language (${locale})`, async () => {
      gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true, locale });
      const failure = "relay connect failed: Connection refused";
      await gateway.script({
        relay: { enabled: true, status: failure, auth_required: true, captcha_key: "" },
        fail: { relay_login: "验证码已刷新，请重新输入" },
      });
      await newDesktopPage();
      const logins = recordRequestsTo("/api/desktop/relay-login");
      await page.locator(".app").waitFor({ state: "visible" });
      await page.click("#relayBtn");
      await until(() => page.locator("#captchaRow.open").count(), "the captcha block");
      await textBecomes("#relayStatus", unavailable);
      assert.equal(await page.locator("#relayStatus").getAttribute("title"), failure, "the relay's own words as the tooltip");
      assert.equal(await page.locator("#captchaImage").isVisible(), false);

      // Nothing to answer: no sign-in is sent, and no captcha is said to be refreshed.
      await page.fill("#captchaInput", "12ab");
      await page.press("#captchaInput", "Enter");
      await page.click("#captchaLogin");
      // A round trip the page makes after the presses: a sign-in they sent would have left before it.
      await page.evaluate(() => DesktopFrame.api("/api/desktop/state"));
      assert.equal(await text("#relayStatus"), unavailable);
      assert.equal(logins.length, 0);
      await page.screenshot({ path: artifactPath(`desktop_dialogs_relay_unavailable_${locale}.png`) });
      assert.deepEqual(problems, []);
    });
  }

  // The relay turned off in agent.toml: no captcha will come, and the dialog says so, with no address
  // to fill in, and how a phone on the same network reaches the control page instead; Escape closes it.
  // So it is whether a sign-in is still to be made or a token kept from an earlier one leaves none.
  for (const { locale, off, noQr, localNetwork } of [
    {
      locale: "zh", off: "中继已关闭：agent.toml 的 [relay] 中 enabled = false", noQr: "中继已关闭：没有可供手机配对的二维码",
      localNetwork: "同一网络中的手机可改为打开本机 {port} 端口上的 /control 页面。",
    },
    {
      locale: "en", off: "The relay is off: enabled = false under [relay] in agent.toml",
      noQr: "The relay is off: there is no QR code to pair a phone with",
      localNetwork: "A phone on the same network opens /control on port {port} of this computer instead.",
    },
  ]) {
    test(`pairing with the relay off says so plainly, where a phone opens the control page, and Escape closes it, a token kept or not (${locale})`, async () => {
      gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true, locale });
      await newDesktopPage();
      const logins = recordRequestsTo("/api/desktop/relay-login");
      await page.locator(".app").waitFor({ state: "visible" });
      const status = `${off} ${localNetwork.replace("{port}", new URL(gateway.url("/")).port)}`;
      for (const authRequired of [true, false]) {
        const what = authRequired ? "a sign-in to make" : "a token kept";
        await gateway.script({ relay: { enabled: true, status: "relay disabled", auth_required: authRequired, captcha_key: "" } });
        await page.click("#relayBtn");
        await textBecomes("#relayStatus", status);
        assert.equal(await page.locator("#captchaRow.open").count(), 0, `${what}: no captcha to answer`);
        assert.equal(await text("#relayQrPlaceholder"), noQr, what);
        assert.ok(await page.locator("#relayQrPlaceholder").isVisible(), what);
        await page.evaluate(() => DesktopFrame.refreshDesktopState());
        assert.equal(await text("#relayStatus"), status, `${what}: a poll keeps it`);
        if (authRequired) await page.screenshot({ path: artifactPath(`desktop_dialogs_relay_off_${locale}.png`) });
        await page.keyboard.press("Escape");
        await until(async () => !(await isOpen("relayModal")), `${what}: the dialog closed by Escape`);
      }
      assert.equal(logins.length, 0);
      assert.deepEqual(problems, []);
    });
  }

  test("recharge: balance, code refusals, payment bounds and address, usage chart by month", async () => {
    gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
    await gateway.script({
      balance: { balance: 12345, total_recharge: 50000, total_consume: 37655 },
      payment: { message: "订单已创建", payment_url: "https://pay.example/order/1" },
      usage: {
        total_calls: 1234567, total_tokens: 250015344, total_input_tokens: 200000000, total_output_tokens: 50015344,
        months: [
          { month: "2026-09", calls: 3, total_tokens: 12345 },
          { month: "2026-10", calls: 1200, total_tokens: 250000000 },
          { month: "2026-11", calls: 0, total_tokens: 0 },
          { month: HOSTILE, calls: 2, total_tokens: 1500 },
        ],
      },
      fail: { recharge_activate: HOSTILE },
    });
    await newDesktopPage();
    const trafficRequests = recordRequestsTo("/api/desktop/recharge/traffic");
    await page.locator(".app").waitFor({ state: "visible" });
    await page.click("#rechargeBtn");
    await textBecomes("#rechargeBalance", "123.45");
    assert.deepEqual([await text("#rechargeTotalRecharge"), await text("#rechargeTotalConsume")], ["500.00", "376.55"]);
    assert.equal(await text("#rechargeStatus"), "");

    // Redeeming: nothing to send without a code; a refusal shows literally and keeps the code.
    assert.equal(await page.locator("#rechargeSubmit").isDisabled(), true);
    await page.fill("#rechargeCode", "  QX-1 ");
    const activate = requestTo("/api/desktop/recharge/activate");
    await page.press("#rechargeCode", "Enter");
    assert.deepEqual((await activate).postDataJSON(), { code: "QX-1" });
    await textBecomes("#rechargeStatus", HOSTILE);
    assert.equal(await page.locator("#rechargeModal img").count(), 0);
    assert.equal(await page.inputValue("#rechargeCode"), "  QX-1 ");
    await gateway.script({ fail: { recharge_activate: null }, balance: { balance: 22345, total_recharge: 60000, total_consume: 37655 } });
    await page.click("#rechargeSubmit");
    await textBecomes("#rechargeStatus", "充值完成。");
    assert.equal(await text("#rechargeBalance"), "223.45");
    assert.equal(await page.inputValue("#rechargeCode"), "");

    // The amount: 1 to 100 whole yuan.
    const payState = async () => [await text("#rechargeAmountPreview"), await page.locator("#rechargePayNow").isDisabled()];
    for (const [typed, preview, disabled] of [["0", "0¥", true], ["101", "101¥", true], ["", "0¥", true], ["12.7", "12¥", false]]) {
      await page.fill("#rechargeAmount", typed);
      assert.deepEqual(await payState(), [preview, disabled], `the amount ${JSON.stringify(typed)}`);
    }
    await page.locator("#rechargeAmount").blur();
    assert.equal(await page.inputValue("#rechargeAmount"), "12");
    await page.fill("#rechargeAmount", "0");
    await page.evaluate(() => DesktopRechargeDialog.submitPayment());
    assert.equal(await text("#rechargeStatus"), "充值金额必须在 1-100 元之间", "the routine itself refuses the amount");

    await page.click('[data-recharge-amount="50"]');
    await page.click('[data-recharge-method="alipay"]');
    assert.equal(await page.inputValue("#rechargeAmount"), "50");
    assert.deepEqual(await page.locator("#rechargeModal .chip.active").evaluateAll((chips) => chips.map(
      (chip) => chip.dataset.rechargeAmount || chip.dataset.rechargeMethod)), ["50", "alipay"]);
    const payment = requestTo("/api/desktop/recharge/payment");
    await page.click("#rechargePayNow");
    assert.deepEqual((await payment).postDataJSON(), { amount_yuan: 50, method: "alipay" });
    await until(() => page.evaluate(() => window.openedWindows.length === 1), "the payment page");
    await textBecomes("#rechargeStatus", "订单已创建");
    assert.deepEqual(await page.evaluate(() => window.openedWindows[0]),
      ["https://pay.example/order/1", "_blank", "noopener,noreferrer"]);

    // An address that is not a web page is never opened.
    await gateway.script({ payment: { message: "请在浏览器中支付", payment_url: "javascript:alert(1)" } });
    await page.click("#rechargePayNow");
    await textBecomes("#rechargeStatus", "请在浏览器中支付");
    await page.click("#rechargeCodeShop");
    assert.deepEqual(await page.evaluate(() => window.openedWindows.slice(1).map((call) => call[0])),
      [`https://s.taobao.com/search?q=${encodeURIComponent("Norvik充值码")}`]);

    // Usage: loaded once, a column per month with its compact count and label.
    await page.click("#rechargeTabTraffic");
    await until(() => page.locator("#trafficChart.traffic-bars").count(), "the chart");
    assert.equal(await text("#trafficTotalCalls"), "1,234,567");
    assert.equal(await text("#rechargeStatus"), "", "the recharge status belongs to its own tab");
    const columns = await page.locator("#trafficChart .traffic-column").evaluateAll((elements) => elements.map((column) => [
      column.querySelector(".traffic-month").textContent, column.querySelector(".traffic-value").textContent,
      column.querySelector(".traffic-bar").style.height, column.title]));
    assert.deepEqual(columns, [
      ["2026-09", "1.2万", "4%", "2026-09 · 12,345 tokens · 3 calls"],
      ["2026-10", "2.5亿", "100%", "2026-10 · 250,000,000 tokens · 1,200 calls"],
      ["2026-11", "0", "4%", "2026-11 · 0 tokens · 0 calls"],
      [HOSTILE, "1.5k", "4%", `${HOSTILE} · 1,500 tokens · 2 calls`],
    ]);
    const bars = await page.locator("#trafficChart .traffic-track").evaluateAll((tracks) => tracks.map((track) => track.clientHeight));
    assert.ok(bars.every((height) => height >= 180), `tracks of ${bars} px`);
    await page.screenshot({ path: artifactPath("desktop_dialogs_usage.png") });
    await page.click("#rechargeTabRecharge");
    await page.click("#rechargeTabTraffic");
    assert.equal(trafficRequests.length, 1, "the usage is loaded once");

    await page.keyboard.press("Escape");
    assert.equal(await isOpen("rechargeModal"), false);
    assert.deepEqual(problems, []);
  });
});
