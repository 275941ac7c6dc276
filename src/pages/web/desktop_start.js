// The start: hooks and handlers first, then the connection and the first loads side by side.
DesktopFrame.installWindowHooks();
DesktopFrame.attachFrameHandlers();
VelmoraAccount.attachAccountHandlers();
GamesMenu.attachGamesMenuHandlers();
CreateGameDialog.attachCreateGameHandlers();
PairingDialog.attachHandlers();
UpgradeDialog.attachHandlers();
RechargeDialog.attachHandlers();
DesktopDialogFocus.attachHandlers();
DesktopInput.attachInputHandlers();
DesktopFrame.applyLocale();
DesktopPanes.loadUiState();
DesktopFrame.connect();
VelmoraAccount.loadVelmoraState().catch(() => {});
DesktopFrame.refreshDesktopState().catch(() => {});
