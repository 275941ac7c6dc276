// The game platform's sign-in gate: the application frame shows only while a user is signed in;
// otherwise the full-window sign-in screen covers it. The page holds no credentials of its own.
const loginModalEl = byId("velmoraLoginModal");
const loginStatusEl = byId("velmoraLoginStatus");

// While the sign-in screen covers the frame, keys and pastes are the screen's, never a session's.
function signInScreenShown() {
  return loginModalEl.classList.contains("open");
}

function velmoraUserName() {
  const user = state.velmoraUser;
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
  appEl.classList.toggle("hidden", !name);
}

function setVelmoraStatus(text) {
  state.velmoraStatus = text;
  byId("velmoraStatus").textContent = text;
}

function setLoginStatus(text) {
  loginStatusEl.textContent = text;
}

function renderVelmoraAuthMode() {
  const register = state.velmoraAuthMode === "register";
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
  appEl.classList.add("hidden");
  loginModalEl.classList.add("open");
  if (document.activeElement === sink) sink.blur();
  renderVelmoraAuthMode();
  setLoginStatus("");
}

function closeVelmoraLoginModal() {
  if (!velmoraUserName()) return;
  loginModalEl.classList.remove("open");
}

async function loadVelmoraGames() {
  try {
    const reply = await velmoraApi("list-games");
    if (reply && "user" in reply) state.velmoraUser = reply.user || null;
    state.velmoraGames = reply && Array.isArray(reply.games) ? reply.games : [];
    renderVelmoraAccount();
    renderHistoryMenu();
  } catch (error) {
    state.velmoraGames = [];
    renderHistoryMenu();
    setVelmoraStatus(error.message || "读取我的游戏失败");
  }
}

async function loadVelmoraState() {
  try {
    const reply = await velmoraApi("state");
    state.velmoraUser = (reply && reply.user) || null;
    renderVelmoraAccount();
    if (state.velmoraUser) {
      await loadVelmoraGames();
    } else {
      state.velmoraGames = [];
      renderHistoryMenu();
      openVelmoraLoginModal();
    }
  } catch (error) {
    setVelmoraStatus(error.message || "Velmora state failed");
    state.velmoraUser = null;
    renderVelmoraAccount();
    openVelmoraLoginModal();
  }
}

// Sign in and sign up differ only in their action, fields and texts.
async function submitVelmoraAuth(action, payload, texts) {
  setLoginStatus(texts.busy);
  try {
    const reply = await velmoraApi(action, payload);
    state.velmoraUser = (reply && reply.user) || null;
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
    await velmoraApi("logout");
  } catch {
    // Signed out here all the same.
  }
  state.velmoraUser = null;
  state.velmoraGames = [];
  state.velmoraGameOutcomes.clear();
  // The next user of this screen must not find the last one's password in it.
  for (const id of ["velmoraPassword", "velmoraRegisterPassword"]) byId(id).value = "";
  renderVelmoraAccount();
  renderHistoryMenu();
  closeVelmoraModal();
  openVelmoraLoginModal();
}

function attachAccountHandlers() {
  byId("velmoraLogin").addEventListener("click", velmoraLogin);
  byId("velmoraRegister").addEventListener("click", velmoraRegister);
  pressOnEnter(["velmoraUserId", "velmoraPassword"].map(byId), byId("velmoraLogin"));
  pressOnEnter(["velmoraRegisterEmail", "velmoraRegisterName", "velmoraRegisterPassword"].map(byId), byId("velmoraRegister"));
  byId("velmoraAuthSwitch").addEventListener("click", () => {
    state.velmoraAuthMode = state.velmoraAuthMode === "register" ? "login" : "register";
    renderVelmoraAuthMode();
  });
  byId("velmoraLoginClose").addEventListener("click", () => postWindowAction("close"));
  loginModalEl.addEventListener("click", (event) => {
    if (event.target === loginModalEl) closeVelmoraLoginModal();
  });
  byId("velmoraLogoutButton").addEventListener("click", velmoraLogout);
}
