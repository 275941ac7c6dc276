// The game platform's sign-in gate: the application frame shows only while a user is signed in;
// otherwise the full-window sign-in screen covers it. The page holds no credentials of its own.
const DesktopVelmoraSignIn = (() => {
  const { byId } = DesktopFrame;
  const { tr } = TerminalTexts;

  // The signed-in user and their games; other files go through the functions returned below.
  const account = {
    user: null,
    games: [],
    authMode: "login",
  };

  // What a change of the user or their games must reach, in features the page includes later; the start
  // script wires them.
  //   gamesChanged(): the games (or the user) were loaded again
  //   signedOut(): the user signed out; nothing of theirs may stay on screen
  let later = { gamesChanged: () => {}, signedOut: () => {} };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  const loginModalEl = byId("velmoraLoginModal");
  const loginStatusEl = byId("velmoraLoginStatus");

  function velmoraUserName() {
    const user = account.user;
    if (!user) return "";
    return String(user.name || user.id || "");
  }

  function renderVelmoraAccount() {
    const name = velmoraUserName();
    const nameEl = byId("velmoraLoginButton");
    nameEl.textContent = name;
    if (name) nameEl.title = "当前账号：" + name;
    else nameEl.removeAttribute("title");
    nameEl.classList.toggle("hidden", !name);
    byId("velmoraLogoutButton").classList.toggle("hidden", !name);
    DesktopFrame.appEl.classList.toggle("hidden", !name);
  }

  function setVelmoraStatus(text) {
    byId("velmoraStatus").textContent = text;
  }

  function setLoginStatus(text) {
    loginStatusEl.textContent = text;
  }

  function renderVelmoraAuthMode() {
    const register = account.authMode === "register";
    byId("velmoraRegisterFields").classList.toggle("hidden", !register);
    byId("velmoraLoginFields").classList.toggle("hidden", register);
    byId("velmoraLoginTitle").textContent = tr(register ? "velmoraRegisterTitle" : "velmoraLoginTitle");
    byId("velmoraAuthSubtitle").textContent = tr(register ? "velmoraRegisterSubtitle" : "velmoraLoginSubtitle");
    byId("velmoraAuthPrompt").textContent = tr(register ? "velmoraHasAccount" : "velmoraNoAccount");
    byId("velmoraAuthSwitch").textContent = tr(register ? "velmoraSignIn" : "velmoraCreateOne");
    setLoginStatus("");
  }

  function openVelmoraLoginModal() {
    if (velmoraUserName()) return;
    DesktopFrame.appEl.classList.add("hidden");
    loginModalEl.classList.add("open");
    if (document.activeElement === DesktopFrame.sink) DesktopFrame.sink.blur();
    renderVelmoraAuthMode();
    setLoginStatus("");
  }

  function closeVelmoraLoginModal() {
    if (!velmoraUserName()) return;
    loginModalEl.classList.remove("open");
  }

  async function loadVelmoraGames() {
    try {
      const reply = await DesktopFrame.velmoraApi("list-games");
      if (reply && "user" in reply) account.user = reply.user || null;
      account.games = reply && Array.isArray(reply.games) ? reply.games : [];
      renderVelmoraAccount();
      later.gamesChanged();
    } catch (error) {
      account.games = [];
      later.gamesChanged();
      setVelmoraStatus(error.message || "读取我的游戏失败");
    }
  }

  async function loadVelmoraState() {
    try {
      const reply = await DesktopFrame.velmoraApi("state");
      account.user = (reply && reply.user) || null;
      renderVelmoraAccount();
      if (account.user) {
        await loadVelmoraGames();
      } else {
        account.games = [];
        later.gamesChanged();
        openVelmoraLoginModal();
      }
    } catch (error) {
      setVelmoraStatus(error.message || "Velmora state failed");
      account.user = null;
      renderVelmoraAccount();
      openVelmoraLoginModal();
    }
  }

  // Sign in and sign up differ only in their action, fields and texts.
  async function submitVelmoraAuth(action, payload, texts) {
    setLoginStatus(texts.busy);
    try {
      const reply = await DesktopFrame.velmoraApi(action, payload);
      account.user = (reply && reply.user) || null;
      renderVelmoraAccount();
      setLoginStatus(texts.done);
      await loadVelmoraGames();
      closeVelmoraLoginModal();
    } catch (error) {
      setLoginStatus(error.message || texts.failed);
    }
  }

  function velmoraLogin() {
    return submitVelmoraAuth("login", { id: byId("velmoraUserId").value, password: byId("velmoraPassword").value },
      { busy: "正在登录...", done: "登录成功", failed: "登录失败" });
  }

  function velmoraRegister() {
    return submitVelmoraAuth("register", {
      email: byId("velmoraRegisterEmail").value,
      name: byId("velmoraRegisterName").value,
      password: byId("velmoraRegisterPassword").value,
    }, { busy: "正在注册...", done: "注册成功", failed: "注册失败" });
  }

  async function velmoraLogout() {
    try {
      await DesktopFrame.velmoraApi("logout");
    } catch {
      // Signed out here all the same.
    }
    account.user = null;
    account.games = [];
    // The next user of this screen must not find the last one's password in it.
    for (const id of ["velmoraPassword", "velmoraRegisterPassword"]) byId(id).value = "";
    renderVelmoraAccount();
    later.signedOut();
    openVelmoraLoginModal();
  }

  function attachHandlers() {
    byId("velmoraLogin").addEventListener("click", velmoraLogin);
    byId("velmoraRegister").addEventListener("click", velmoraRegister);
    DesktopEnterPresses.pressOnEnter(["velmoraUserId", "velmoraPassword"].map(byId), byId("velmoraLogin"));
    DesktopEnterPresses.pressOnEnter(["velmoraRegisterEmail", "velmoraRegisterName", "velmoraRegisterPassword"].map(byId),
      byId("velmoraRegister"));
    byId("velmoraAuthSwitch").addEventListener("click", () => {
      account.authMode = account.authMode === "register" ? "login" : "register";
      renderVelmoraAuthMode();
    });
    byId("velmoraLoginClose").addEventListener("click", () => DesktopFrame.postWindowAction("close"));
    loginModalEl.addEventListener("click", (event) => {
      if (event.target === loginModalEl) closeVelmoraLoginModal();
    });
    byId("velmoraLogoutButton").addEventListener("click", velmoraLogout);
  }

  return {
    wire, user: () => account.user, games: () => account.games, renderVelmoraAuthMode, setVelmoraStatus,
    openVelmoraLoginModal, loadVelmoraGames, loadVelmoraState, attachHandlers,
  };
})();
