// The start: hooks and handlers first, then the connection and the first loads side by side.
installWindowHooks();
attachFrameHandlers();
VelmoraAccount.attachAccountHandlers();
GamesMenu.attachGamesMenuHandlers();
CreateGameDialog.attachCreateGameHandlers();
PairingDialog.attachHandlers();
UpgradeDialog.attachHandlers();
RechargeDialog.attachHandlers();
attachInputHandlers();
applyLocale();
loadUiState();
connect();
VelmoraAccount.loadVelmoraState().catch(() => {});
refreshDesktopState().catch(() => {});
