// The title bar's games menu: the signed-in user's games, each with its source sync, test upload and
// release. Every outcome shows in the create-game dialog's status line.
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
  return entry;
}

function renderHistoryMenu() {
  const games = state.velmoraGames.filter((game) => game && typeof game === "object");
  if (!state.velmoraUser) historyPanelEl.replaceChildren(element("div", "menu-item empty", "请先登录"));
  else if (games.length === 0) historyPanelEl.replaceChildren(element("div", "menu-item empty", "暂无游戏"));
  else historyPanelEl.replaceChildren(...games.map(gameMenuEntry));
  fitHistoryMenuPanel();
}

function toggleHistoryMenu() {
  const wasClosed = !historyMenuEl.classList.contains("open");
  for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
  if (!wasClosed) return;
  historyMenuEl.classList.add("open");
  loadVelmoraState().catch(() => {});
  requestAnimationFrame(fitHistoryMenuPanel);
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

async function runVelmoraGameAction(action, button) {
  const entry = button.closest("[data-velmora-game]");
  const gameId = entry ? entry.dataset.velmoraGame : "";
  if (!gameId) {
    setVelmoraStatus("请选择游戏");
    return;
  }
  setVelmoraStatus(GAME_ACTION_PROGRESS[action] || "");
  try {
    const reply = await velmoraApi(action, { gameId, slug: entry.dataset.velmoraSlug || "" });
    setVelmoraStatus(reply && reply.url ? "完成：" + String(reply.url) : "完成");
    await loadVelmoraGames();
  } catch (error) {
    setVelmoraStatus(error.message || "操作失败");
  }
}

function attachGamesMenuHandlers() {
  historyPanelEl.addEventListener("click", (event) => {
    const button = event.target.closest && event.target.closest("[data-velmora-action]");
    if (!button) return;
    event.stopPropagation();
    for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
    runVelmoraGameAction(button.dataset.velmoraAction, button);
  });
}
