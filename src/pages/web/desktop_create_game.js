// The create-game dialog. It stays open once a game is made, its status line showing the game's path and
// its fields as they were; its close button, its backdrop or Escape closes it. The new game's session
// arrives with the next workspace and takes the keys when the user neither chose a pane nor typed while it
// was created. One create runs at a time: a second Enter or click while it runs sends nothing.
const DesktopCreateGame = (() => {
  const { byId } = DesktopFrame;

  const velmoraModalEl = byId("velmoraModal");
  const createButtonEl = byId("velmoraCreate");
  const nameFieldEls = ["velmoraGameEnglishName", "velmoraGameChineseName"].map(byId);
  const priceFieldEl = byId("velmoraGamePrice");

  function openVelmoraModal() {
    velmoraModalEl.classList.add("open");
    if (!DesktopVelmoraSignIn.user()) {
      closeVelmoraModal();
      DesktopVelmoraSignIn.openVelmoraLoginModal();
      return;
    }
    DesktopVelmoraSignIn.setVelmoraStatus("");
  }

  function closeVelmoraModal() {
    velmoraModalEl.classList.remove("open");
  }

  function closeOnEscape() {
    if (!velmoraModalEl.classList.contains("open")) return false;
    closeVelmoraModal();
    return true;
  }

  // The price field as a number, 0 when it is empty.
  function gamePriceCents() {
    const value = Number(priceFieldEl.value);
    return Number.isFinite(value) ? value : 0;
  }

  async function createVelmoraGame() {
    if (createButtonEl.disabled) return;
    if (!DesktopVelmoraSignIn.user()) {
      closeVelmoraModal();
      DesktopVelmoraSignIn.openVelmoraLoginModal();
      return;
    }
    DesktopVelmoraSignIn.setVelmoraStatus("正在创建游戏...");
    createButtonEl.disabled = true;
    const ticket = DesktopActivePane.askForSession();
    try {
      const reply = await DesktopFrame.velmoraApi("create-game", {
        englishName: nameFieldEls[0].value,
        chineseName: nameFieldEls[1].value,
        priceCents: gamePriceCents(),
      });
      DesktopActivePane.awaitSession(reply && reply.sessionId, ticket);
      DesktopVelmoraSignIn.setVelmoraStatus("已创建：" + (reply && reply.path ? String(reply.path) : ""));
      await DesktopVelmoraSignIn.loadVelmoraGames();
    } catch (error) {
      DesktopVelmoraSignIn.setVelmoraStatus(error.message || "创建失败");
    } finally {
      createButtonEl.disabled = false;
    }
  }

  function attachCreateGameHandlers() {
    DesktopDialogEscape.register(closeOnEscape);
    createButtonEl.addEventListener("click", createVelmoraGame);
    DesktopEnterPresses.pressOnEnter([...nameFieldEls, priceFieldEl], createButtonEl);
    byId("velmoraClose").addEventListener("click", closeVelmoraModal);
    velmoraModalEl.addEventListener("click", (event) => {
      if (event.target === velmoraModalEl) closeVelmoraModal();
    });
  }

  return { openVelmoraModal, closeVelmoraModal, attachCreateGameHandlers };
})();
