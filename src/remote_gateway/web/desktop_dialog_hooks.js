// The games menu and the create-game, pairing, recharge and upgrade dialogs are not built yet: the
// frame already calls them at the places where they will act, and until then they do nothing.
function renderHistoryMenu() {}
function toggleHistoryMenu() {}
function fitHistoryMenuPanel() {}
function openVelmoraModal() {}
function closeVelmoraModal() {}
function openRechargeModal() {}
function renderRechargeModal() {}
function openRelayModal() {}
function renderRelayModal() {}
function renderUpgradeModal() {}
// Escape closes an open recharge or upgrade dialog first; none is open yet.
function closeDialogOnEscape() {
  return false;
}
