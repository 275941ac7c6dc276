// The create-game dialog. The new game's session arrives with the next workspace, not from here.
const CreateGameDialog = (() => {
  const { byId } = DesktopFrame;

  const velmoraModalEl = byId("velmoraModal");

  function openVelmoraModal() {
    velmoraModalEl.classList.add("open");
    if (!VelmoraAccount.user()) {
      closeVelmoraModal();
      VelmoraAccount.openVelmoraLoginModal();
      return;
    }
    VelmoraAccount.setVelmoraStatus("");
  }

  function closeVelmoraModal() {
    velmoraModalEl.classList.remove("open");
  }

  // The price field as a number, 0 when it is empty.
  function gamePriceCents() {
    const value = Number(byId("velmoraGamePrice").value);
    return Number.isFinite(value) ? value : 0;
  }

  async function createVelmoraGame() {
    if (!VelmoraAccount.user()) {
      closeVelmoraModal();
      VelmoraAccount.openVelmoraLoginModal();
      return;
    }
    VelmoraAccount.setVelmoraStatus("正在创建游戏...");
    try {
      const reply = await DesktopFrame.velmoraApi("create-game", {
        englishName: byId("velmoraGameEnglishName").value,
        chineseName: byId("velmoraGameChineseName").value,
        priceCents: gamePriceCents(),
      });
      VelmoraAccount.setVelmoraStatus("已创建：" + (reply && reply.path ? String(reply.path) : ""));
      await VelmoraAccount.loadVelmoraGames();
    } catch (error) {
      VelmoraAccount.setVelmoraStatus(error.message || "创建失败");
    }
  }

  function attachCreateGameHandlers() {
    byId("velmoraCreate").addEventListener("click", createVelmoraGame);
    DesktopEnterPresses.pressOnEnter(["velmoraGameEnglishName", "velmoraGameChineseName", "velmoraGamePrice"].map(byId),
      byId("velmoraCreate"));
    byId("velmoraClose").addEventListener("click", closeVelmoraModal);
    velmoraModalEl.addEventListener("click", (event) => {
      if (event.target === velmoraModalEl) closeVelmoraModal();
    });
  }

  return { openVelmoraModal, closeVelmoraModal, attachCreateGameHandlers };
})();
