// Escape closes the recharge dialog, else dismisses the upgrade prompt (neither while its work runs),
// else closes the games menu. The relay dialog and the create-game dialog stay open.
const DesktopDialogEscape = (() => {
  function closeDialogOnEscape() {
    return DesktopRechargeDialog.closeUnlessBusy() || DesktopUpgradeDialog.dismissUnlessBusy() || DesktopGamesMenu.closeOnEscape();
  }

  return {
    closeDialogOnEscape,
  };
})();
