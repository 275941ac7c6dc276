// The upgrade dialog: the components that can be upgraded, the upgrade's progress and the prompt's
// dismissal. The backend's state drives it; while an upgrade runs it polls that state every second.
const DesktopUpgradeDialog = (() => {
  const { byId, element } = DesktopFrame;

  // This dialog's own state; other files go through the functions returned below.
  const dialog = {
    pollTimer: null,
    wasBusy: false,
  };

  // `sessionsRestarted()` follows an upgrade's end: the upgraded sessions have restarted. The start
  // script wires it.
  let later = { sessionsRestarted: () => {} };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  const UPGRADE_POLL_MS = 1000;
  const upgradeModalEl = byId("upgradeModal");
  const upgradeStatusEl = byId("upgradeStatus");
  const upgradeProgressEl = byId("upgradeProgress");
  const upgradeListEl = byId("upgradeList");

  function stopUpgradePoll() {
    clearInterval(dialog.pollTimer);
    dialog.pollTimer = null;
  }

  function startUpgradePoll() {
    if (dialog.pollTimer) return;
    dialog.pollTimer = setInterval(() => DesktopFrame.refreshDesktopState().catch(() => {}), UPGRADE_POLL_MS);
  }

  function upgradeItemBlock(item) {
    const shown = (value) => (value === undefined || value === null || value === "" ? "-" : String(value));
    const block = element("div", "upgrade-item");
    block.append(element("div", "upgrade-name", shown(item && item.name)),
      element("div", "upgrade-meta", "当前版本 " + shown(item && item.current_version)),
      element("div", "upgrade-meta", "最新版本 " + shown(item && item.latest_version)));
    return block;
  }

  function renderUpgradeModal() {
    const upgrade = DesktopFrame.desktopUpgrade();
    upgradeModalEl.classList.toggle("open", upgrade.visible === true);
    if (upgrade.visible !== true) {
      upgradeStatusEl.textContent = "";
      upgradeListEl.replaceChildren();
      upgradeProgressEl.classList.remove("active");
      stopUpgradePoll();
      dialog.wasBusy = false;
      return;
    }
    upgradeStatusEl.textContent = upgrade.message ? String(upgrade.message) : "";
    const items = Array.isArray(upgrade.items) ? upgrade.items : [];
    if (items.length === 0) upgradeListEl.replaceChildren(element("div", "upgrade-item", "当前没有待显示的升级项。"));
    else upgradeListEl.replaceChildren(...items.map(upgradeItemBlock));

    const view = DesktopUpgradeView.upgradeView(upgrade);
    upgradeProgressEl.classList.toggle("active", view.barActive);
    upgradeProgressEl.style.setProperty("--progress", view.progress + "%");
    upgradeProgressEl.textContent = view.progress + "%";
    byId("upgradeConfirm").disabled = view.busy;
    byId("upgradeCancel").disabled = !view.closable;
    byId("upgradeClose").disabled = !view.closable;

    const working = view.busy || !view.closable;
    if (working) startUpgradePoll();
    else stopUpgradePoll();
    if (dialog.wasBusy && !working) later.sessionsRestarted();
    dialog.wasBusy = working;
  }

  async function upgradeConfirm() {
    DesktopFrame.replaceDesktopUpgrade({
      visible: true, busy: true, can_close: false, message: "正在升级，请勿关闭窗口...", progress_percent: 15,
    });
    renderUpgradeModal();
    try {
      await DesktopFrame.api("/api/desktop/confirm-upgrade", { method: "POST", body: "{}" });
      await DesktopFrame.refreshDesktopState();
    } catch (error) {
      DesktopFrame.replaceDesktopUpgrade({ busy: false, can_close: true });
      renderUpgradeModal();
      upgradeStatusEl.textContent = error.message || "升级失败";
    }
  }

  function upgradeBusy() {
    return DesktopFrame.desktopUpgrade().busy === true;
  }

  function upgradeModalOpen() {
    return upgradeModalEl.classList.contains("open");
  }

  async function dismissUpgradeModal() {
    if (upgradeBusy()) return;
    DesktopFrame.replaceDesktopUpgrade({ visible: false, busy: false, can_close: true });
    renderUpgradeModal();
    try {
      await DesktopFrame.api("/api/desktop/dismiss-upgrade", { method: "POST", body: "{}" });
    } catch (error) {
      console.warn(error.message || "dismiss upgrade prompt failed");
    }
  }

  function attachUpgradeHandlers() {
    DesktopDialogEscape.register(dismissUnlessBusy);
    byId("upgradeConfirm").addEventListener("click", upgradeConfirm);
    byId("upgradeCancel").addEventListener("click", dismissUpgradeModal);
    byId("upgradeClose").addEventListener("click", dismissUpgradeModal);
    upgradeModalEl.addEventListener("click", (event) => {
      if (event.target === upgradeModalEl) dismissUpgradeModal();
    });
  }

  // Escape dismisses the prompt, but not while the upgrade runs. Returns whether it dismissed it.
  function dismissUnlessBusy() {
    if (!upgradeModalOpen() || upgradeBusy()) return false;
    dismissUpgradeModal();
    return true;
  }

  // The timer of the poll while an upgrade runs, or null. Exported for the tests, which check that the poll ends.
  const pollTimer = () => dialog.pollTimer;

  return { wire, pollTimer, render: renderUpgradeModal, attachHandlers: attachUpgradeHandlers };
})();
