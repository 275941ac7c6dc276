// What the upgrade dialog shows of an upgrade state: a busy upgrade without a figure yet shows a
// start of 15 %, so that the bar never stands empty while work goes on.
const DesktopUpgradeView = (() => {
  const UPGRADE_BUSY_START_PERCENT = 15;

  function upgradeView(upgrade) {
    const busy = upgrade.busy === true;
    const closable = upgrade.can_close !== false;
    let progress = Number(upgrade.progress_percent);
    if (!Number.isFinite(progress) || progress === 0) progress = busy ? UPGRADE_BUSY_START_PERCENT : 0;
    progress = Math.min(100, Math.max(0, progress));
    return { busy, closable, progress, barActive: busy || progress > 0 };
  }

  return {
    upgradeView,
  };
})();
