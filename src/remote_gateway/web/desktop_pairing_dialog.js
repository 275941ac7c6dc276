// The relay dialog: signs the desktop in to the relay with a captcha, then shows the QR code and the
// link a phone pairs with. It follows every desktop-state load; its status line lasts until the next.
const relayModalEl = byId("relayModal");
const relayStatusEl = byId("relayStatus");
const relayQrEl = byId("relayQr");
const relayQrPlaceholderEl = byId("relayQrPlaceholder");
const copyPairingEl = byId("copyPairing");
const captchaRowEl = byId("captchaRow");
const captchaInputEl = byId("captchaInput");
const captchaImageEl = byId("captchaImage");

function currentRelay() {
  return state.desktop && state.desktop.relay ? state.desktop.relay : null;
}

function setRelayStatus(text) {
  relayStatusEl.textContent = text;
}

// The backend's pictures are image sources only, never markup.
function showImage(image, source) {
  if (source) image.src = source;
  else image.removeAttribute("src");
  image.classList.toggle("hidden", !source);
}

function renderRelayModal() {
  relayModalEl.classList.toggle("open", state.relayModalOpen);
  const relay = currentRelay();
  if (!relay) {
    setRelayStatus("");
    showImage(relayQrEl, "");
    copyPairingEl.classList.add("hidden");
    relayQrPlaceholderEl.classList.remove("hidden");
    relayQrPlaceholderEl.textContent = "未接入";
    captchaRowEl.classList.remove("open");
    return;
  }
  setRelayStatus(relayStatusLabel(relay.status));
  const qr = relay.pairing_qr_svg ? String(relay.pairing_qr_svg) : "";
  showImage(relayQrEl, qr);
  copyPairingEl.classList.toggle("hidden", !qr);
  relayQrPlaceholderEl.classList.toggle("hidden", Boolean(qr));
  relayQrPlaceholderEl.textContent = relay.auth_required === true ? "验证码通过后显示二维码" : "正在准备二维码";
  const needsSignIn = relay.auth_required === true;
  captchaRowEl.classList.toggle("open", needsSignIn);
  showImage(captchaImageEl, needsSignIn && relay.captcha_image ? String(relay.captcha_image) : "");
}

async function openRelayModal() {
  state.relayModalOpen = true;
  renderRelayModal();
  try {
    await refreshDesktopState();
    // The backend may have made the code since the first load.
    const relay = currentRelay();
    if (relay && relay.auth_required !== true && !relay.pairing_qr_svg) await refreshDesktopState();
  } catch (error) {
    setRelayStatus(error.message || "连接信息获取失败");
  }
}

function closeRelayModal() {
  state.relayModalOpen = false;
  renderRelayModal();
}

async function submitCaptcha() {
  const relay = currentRelay();
  try {
    await api("/api/desktop/relay-login", {
      method: "POST",
      body: JSON.stringify({
        captcha_key: relay && relay.captcha_key ? String(relay.captcha_key) : "",
        captcha_code: captchaInputEl.value.trim(),
      }),
    });
    captchaInputEl.value = "";
    await refreshDesktopState();
  } catch (error) {
    setRelayStatus(error.message || "登录失败");
  }
}

async function copyPairingLink() {
  const relay = currentRelay();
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
  captchaInputEl.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing) return;
    event.preventDefault();
    byId("captchaLogin").click();
  });
  copyPairingEl.addEventListener("click", copyPairingLink);
}
