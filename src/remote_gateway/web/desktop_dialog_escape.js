// Escape closes the recharge dialog, else dismisses the upgrade prompt; neither while its work runs.
// The relay dialog and the create-game dialog stay open.
function closeDialogOnEscape() {
  if (state.rechargeModalOpen && !state.rechargeBusy) {
    closeRechargeModal();
    return true;
  }
  if (upgradeModalOpen() && !upgradeBusy()) {
    dismissUpgradeModal();
    return true;
  }
  return false;
}
