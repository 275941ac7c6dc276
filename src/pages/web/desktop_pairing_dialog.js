// The relay dialog: signs the desktop in to the relay with a captcha, then shows the QR code and the
// link a phone pairs with. It follows every desktop-state load; its status line lasts until the next.
const DesktopPairingDialog = (() => {
  const { byId } = DesktopFrame;
  const { tr } = TerminalTexts;

  // This dialog's own state; other files go through the functions returned below.
  const dialog = {
    open: false,
  };

  const relayModalEl = byId("relayModal");
  const relayStatusEl = byId("relayStatus");
  const relayQrEl = byId("relayQr");
  const relayQrPlaceholderEl = byId("relayQrPlaceholder");
  const copyPairingEl = byId("copyPairing");
  const captchaRowEl = byId("captchaRow");
  const captchaInputEl = byId("captchaInput");
  const captchaImageEl = byId("captchaImage");

  // `detail`, the relay's own words behind a text of the page's, shows as the line's tooltip.
  function setRelayStatus(text, detail = "") {
    relayStatusEl.textContent = text;
    if (detail) relayStatusEl.title = detail;
    else relayStatusEl.removeAttribute("title");
  }

  // The backend's status of a relay that agent.toml turns off: nothing is asked of it, so no captcha comes.
  const RELAY_OFF_STATUS = "relay disabled";

  function relayIsOff(relay) {
    return String(relay.status ?? "").trim() === RELAY_OFF_STATUS;
  }

  // Why the captcha sign-in cannot go on, as a text key, or null when it can: no captcha has come, because
  // the relay is off, failed (its status then holds the failure), or has not answered yet.
  function captchaProblem(relay) {
    if (!relay) return null;
    // A token kept from an earlier sign-in leaves nothing to ask while the relay is off, which is still said.
    if (relayIsOff(relay)) return "relayOff";
    if (relay.auth_required !== true || relay.captcha_image) return null;
    return relay.enabled === false || DesktopRelayStatusLabel.relayStatusLabel(relay.status) ? "relayUnavailable" : "captchaNotReady";
  }

  // With the relay off, where a phone on the same network reaches the control page: this page's port.
  function localNetworkText() {
    const port = window.location.port || (window.location.protocol === "https:" ? "443" : "80");
    return tr("relayOffLocalNetwork").replace("{port}", port);
  }

  // The backend's pictures are image sources only, never markup.
  function showImage(image, source) {
    if (source) image.src = source;
    else image.removeAttribute("src");
    image.classList.toggle("hidden", !source);
  }

  function renderRelayModal() {
    relayModalEl.classList.toggle("open", dialog.open);
    const relay = DesktopFrame.desktopRelay();
    if (!relay) {
      setRelayStatus("");
      showImage(relayQrEl, "");
      copyPairingEl.classList.add("hidden");
      relayQrPlaceholderEl.classList.remove("hidden");
      relayQrPlaceholderEl.textContent = "未接入";
      captchaRowEl.classList.remove("open");
      return;
    }
    const problem = captchaProblem(relay);
    if (problem === "relayOff") setRelayStatus(tr(problem) + " " + localNetworkText());
    else if (problem === "relayUnavailable") setRelayStatus(tr("relayUnavailable"), String(relay.status ?? "").trim());
    else setRelayStatus(DesktopRelayStatusLabel.relayStatusLabel(relay.status));
    const qr = relay.pairing_qr_svg ? String(relay.pairing_qr_svg) : "";
    showImage(relayQrEl, qr);
    copyPairingEl.classList.toggle("hidden", !qr);
    relayQrPlaceholderEl.classList.toggle("hidden", Boolean(qr));
    relayQrPlaceholderEl.textContent = problem === "relayOff" ? tr("relayOffNoQr")
      : relay.auth_required === true ? "验证码通过后显示二维码" : "正在准备二维码";
    const needsSignIn = relay.auth_required === true && problem !== "relayOff";
    captchaRowEl.classList.toggle("open", needsSignIn);
    showImage(captchaImageEl, needsSignIn && relay.captcha_image ? String(relay.captcha_image) : "");
  }

  async function openRelayModal() {
    dialog.open = true;
    renderRelayModal();
    try {
      await DesktopFrame.refreshDesktopState();
      // The backend may have made the code since the first load.
      const relay = DesktopFrame.desktopRelay();
      if (relay && relay.auth_required !== true && !relay.pairing_qr_svg) await DesktopFrame.refreshDesktopState();
    } catch (error) {
      setRelayStatus(error.message || "连接信息获取失败");
    }
  }

  function closeRelayModal() {
    dialog.open = false;
    renderRelayModal();
  }

  // With the relay off there is nothing to sign in to, so nothing typed to lose: Escape closes it. With
  // the relay on, only its close button does.
  function closeOnEscape() {
    if (!dialog.open || captchaProblem(DesktopFrame.desktopRelay()) !== "relayOff") return false;
    closeRelayModal();
    return true;
  }

  async function submitCaptcha() {
    const relay = DesktopFrame.desktopRelay();
    // Without a captcha there is nothing to answer: the relay would only be asked for one again.
    const problem = captchaProblem(relay);
    if (problem) {
      setRelayStatus(tr(problem), relayStatusEl.title);
      return;
    }
    try {
      await DesktopFrame.api("/api/desktop/relay-login", {
        method: "POST",
        body: JSON.stringify({
          captcha_key: relay && relay.captcha_key ? String(relay.captcha_key) : "",
          captcha_code: captchaInputEl.value.trim(),
        }),
      });
      captchaInputEl.value = "";
      await DesktopFrame.refreshDesktopState();
    } catch (error) {
      setRelayStatus(error.message || "登录失败");
    }
  }

  async function copyPairingLink() {
    const relay = DesktopFrame.desktopRelay();
    const link = relay && relay.pairing_link ? String(relay.pairing_link) : "";
    if (!link) return;
    try {
      await navigator.clipboard.writeText(link);
      setRelayStatus("复制成功");
    } catch {
      setRelayStatus("复制失败");
    }
  }

  function attachPairingHandlers() {
    byId("closeRelay").addEventListener("click", closeRelayModal);
    byId("captchaLogin").addEventListener("click", submitCaptcha);
    DesktopEnterPresses.pressOnEnter([captchaInputEl], byId("captchaLogin"));
    copyPairingEl.addEventListener("click", copyPairingLink);
    DesktopDialogEscape.register(closeOnEscape);
  }

  return { render: renderRelayModal, open: openRelayModal, attachHandlers: attachPairingHandlers };
})();
