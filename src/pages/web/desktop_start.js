// The start: hooks and handlers first, then the connection and the first loads side by side.
DesktopFrame.installWindowHooks();
DesktopFrame.attachFrameHandlers();
DesktopVelmoraSignIn.attachAccountHandlers();
DesktopGamesMenu.attachGamesMenuHandlers();
DesktopCreateGame.attachCreateGameHandlers();
DesktopPairingDialog.attachHandlers();
DesktopUpgradeDialog.attachHandlers();
DesktopRechargeDialog.attachHandlers();
DesktopDialogFocus.attachHandlers();
DesktopInput.attachInputHandlers();
DesktopFrame.applyLocale();
DesktopPanes.loadUiState();
DesktopFrame.connect();
DesktopVelmoraSignIn.loadVelmoraState().catch(() => {});
DesktopFrame.refreshDesktopState().catch(() => {});
