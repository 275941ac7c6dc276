// The start: hooks and handlers first, then the connection and the first loads side by side.
installWindowHooks();
attachFrameHandlers();
attachAccountHandlers();
attachGamesMenuHandlers();
attachCreateGameHandlers();
attachPairingHandlers();
attachUpgradeHandlers();
attachRechargeHandlers();
attachInputHandlers();
applyLocale();
loadUiState();
connect();
loadVelmoraState().catch(() => {});
refreshDesktopState().catch(() => {});
