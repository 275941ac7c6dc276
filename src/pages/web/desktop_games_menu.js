// The title bar's games menu: the signed-in user's games, each with its source sync, test upload and
// release. An action's progress and outcome (with the game's address) show under its game, in the menu,
// which stays open for them.
const DesktopGamesMenu = (() => {
  const { byId, element } = DesktopFrame;

  // This menu's own state; other files go through the functions returned below.
  const menu = {
    // game id -> the last action's progress or outcome, shown under the game
    gameOutcomes: new Map(),
  };

  const historyMenuEl = byId("historyMenu");
  const historyPanelEl = byId("historyMenuPanel");
  const HISTORY_PANEL_MIN_PX = 220;
  const GAME_ACTION_PROGRESS = {
    "sync-source": "正在同步源码...",
    "upload-test": "正在上传测试...",
    publish: "正在正式发布...",
  };

  function gameActionButton(className, action, text) {
    const button = element("button", className, text);
    button.type = "button";
    button.dataset.velmoraAction = action;
    return button;
  }

  // "完成：" and the address, a link the system browser opens; any other outcome as text.
  function gameOutcomeElement(outcome) {
    const line = element("div", "history-status", outcome.text);
    const address = outcome.url ? DesktopWebAddress.webAddress(outcome.url) : null;
    if (!address) {
      if (outcome.url) line.append(String(outcome.url));
      return line;
    }
    const link = element("a", "history-link", address);
    link.href = address;
    link.addEventListener("click", (event) => {
      event.preventDefault();
      DesktopWebAddress.openWebAddress(address);
    });
    line.append(link);
    return line;
  }

  function gameMenuEntry(game) {
    const field = (key) => (game[key] === undefined || game[key] === null ? "" : String(game[key]));
    const entry = document.createElement("div");
    entry.className = "history-item";
    entry.dataset.velmoraGame = field("id") || field("slug");
    entry.dataset.velmoraSlug = field("slug") || field("id");
    const main = gameActionButton("menu-item history-menu-item", "sync-source", "");
    main.append(element("span", "menu-badge", field("status") || "game"),
      element("span", "menu-path", field("name") || field("slug") || field("id")),
      element("span", "menu-time", field("slug")));
    const actions = document.createElement("div");
    actions.className = "history-actions";
    actions.append(gameActionButton("menu-confirm-btn", "upload-test", "上传测试"),
      gameActionButton("menu-confirm-btn", "publish", "正式发布"));
    entry.append(main, actions, document.createElement("div"));
    const outcome = menu.gameOutcomes.get(entry.dataset.velmoraGame);
    if (outcome) entry.append(gameOutcomeElement(outcome));
    return entry;
  }

  function renderHistoryMenu() {
    const games = DesktopVelmoraSignIn.games().filter((game) => game && typeof game === "object");
    if (!DesktopVelmoraSignIn.user()) historyPanelEl.replaceChildren(element("div", "menu-item empty", "请先登录"));
    else if (games.length === 0) historyPanelEl.replaceChildren(element("div", "menu-item empty", "暂无游戏"));
    else historyPanelEl.replaceChildren(...games.map(gameMenuEntry));
    fitHistoryMenuPanel();
  }

  function toggleHistoryMenu() {
    const wasClosed = !historyMenuEl.classList.contains("open");
    for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
    if (!wasClosed) return;
    historyMenuEl.classList.add("open");
    DesktopVelmoraSignIn.loadVelmoraState().catch(() => {});
    requestAnimationFrame(fitHistoryMenuPanel);
  }

  // Escape closes the menu, and what is typed next goes to the active pane rather than to the menu's
  // button, which Enter would press again. Returns whether it was open.
  function closeOnEscape() {
    if (!historyMenuEl.classList.contains("open")) return false;
    historyMenuEl.classList.remove("open");
    if (DesktopActivePane.activeSessionId()) DesktopFrame.sink.focus({ preventScroll: true });
    return true;
  }

  // As tall as the games, up to what the window leaves below the title bar.
  function fitHistoryMenuPanel() {
    if (!historyMenuEl.classList.contains("open")) return;
    historyPanelEl.style.height = "auto";
    const contentHeight = historyPanelEl.scrollHeight;
    const height = Math.min(contentHeight, Math.max(HISTORY_PANEL_MIN_PX, window.innerHeight - 96));
    historyPanelEl.style.height = height + "px";
    historyPanelEl.style.overflowY = contentHeight > height ? "auto" : "hidden";
  }

  // `outcome`: {text} or {text: "完成：", url}; kept by game so that a reload of the list keeps it.
  function showGameOutcome(gameId, outcome) {
    menu.gameOutcomes.set(gameId, outcome);
    renderHistoryMenu();
  }

  async function runVelmoraGameAction(action, button) {
    const entry = button.closest("[data-velmora-game]");
    const gameId = entry ? entry.dataset.velmoraGame : "";
    if (!gameId) {
      showGameOutcome(gameId, { text: "请选择游戏" });
      return;
    }
    showGameOutcome(gameId, { text: GAME_ACTION_PROGRESS[action] || "" });
    const ticket = DesktopActivePane.askForSession();
    try {
      const reply = await DesktopFrame.velmoraApi(action, { gameId, slug: entry.dataset.velmoraSlug || "" });
      // The game's source synced, its session opened: the keys go there, unless the user chose a pane
      // or typed meanwhile.
      DesktopActivePane.awaitSession(reply && reply.sessionId, ticket);
      showGameOutcome(gameId, reply && reply.url ? { text: "完成：", url: String(reply.url) } : { text: "完成" });
      await DesktopVelmoraSignIn.loadVelmoraGames();
    } catch (error) {
      showGameOutcome(gameId, { text: error.message || "操作失败" });
    }
  }

  function attachGamesMenuHandlers() {
    DesktopDialogEscape.register(closeOnEscape);
    historyPanelEl.addEventListener("click", (event) => {
      const button = event.target.closest && event.target.closest("[data-velmora-action]");
      if (!button) return;
      event.stopPropagation();
      runVelmoraGameAction(button.dataset.velmoraAction, button);
    });
  }

  // A sign-out leaves no outcome of the last user's games behind.
  function forgetGameOutcomes() {
    menu.gameOutcomes.clear();
  }

  return {
    renderHistoryMenu, toggleHistoryMenu, fitHistoryMenuPanel, attachGamesMenuHandlers, forgetGameOutcomes,
  };
})();
