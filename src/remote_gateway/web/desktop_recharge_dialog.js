// The recharge dialog of the account and credit service: balance, recharge codes, payment orders and
// the token usage by month. One recharge request runs at a time; the figures stay for the page's life.
const RECHARGE_CODE_SHOP_URL = "https://s.taobao.com/search?q=" + encodeURIComponent("Norvik充值码");
const RECHARGE_AMOUNT_MIN = 1;
const RECHARGE_AMOUNT_MAX = 100;
const rechargeModalEl = byId("rechargeModal");
const rechargeCodeEl = byId("rechargeCode");
const rechargeAmountEl = byId("rechargeAmount");
const trafficChartEl = byId("trafficChart");

// The amount field as whole yuan; 0 when it holds no number.
function rechargeAmount() {
  const value = Math.floor(Number(rechargeAmountEl.value));
  return Number.isFinite(value) ? value : 0;
}

const amountAllowed = (amount) => amount >= RECHARGE_AMOUNT_MIN && amount <= RECHARGE_AMOUNT_MAX;

function renderRechargeModal() {
  rechargeModalEl.classList.toggle("open", state.rechargeModalOpen);
  for (const tab of document.querySelectorAll("[data-recharge-tab]")) {
    tab.classList.toggle("active", tab.dataset.rechargeTab === state.rechargeTab);
  }
  byId("rechargePaneRecharge").classList.toggle("active", state.rechargeTab === "recharge");
  byId("rechargePaneTraffic").classList.toggle("active", state.rechargeTab === "traffic");
  const balance = state.rechargeBalance || {};
  byId("rechargeBalance").textContent = centsToMoney(balance.balance);
  byId("rechargeTotalRecharge").textContent = centsToMoney(balance.total_recharge);
  byId("rechargeTotalConsume").textContent = centsToMoney(balance.total_consume);
  const amount = rechargeAmount();
  byId("rechargeAmountPreview").textContent = amount + "¥";
  byId("rechargeStatus").textContent = state.rechargeTab === "recharge" ? state.rechargeStatus : "";

  const busy = state.rechargeBusy;
  byId("rechargeSubmit").disabled = busy || rechargeCodeEl.value.trim() === "";
  byId("rechargePayNow").disabled = busy || !amountAllowed(amount);
  for (const control of [rechargeCodeEl, rechargeAmountEl, byId("rechargeCodeShop")]) control.disabled = busy;
  for (const chip of document.querySelectorAll("[data-recharge-amount]")) {
    chip.disabled = busy;
    chip.classList.toggle("active", Number(chip.dataset.rechargeAmount) === amount);
  }
  for (const chip of document.querySelectorAll("[data-recharge-method]")) {
    chip.disabled = busy;
    chip.classList.toggle("active", chip.dataset.rechargeMethod === state.rechargeMethod);
  }
  renderTrafficStats();
}

function usageChartColumn(column) {
  const columnEl = element("div", "traffic-column");
  columnEl.title = column.title;
  const track = element("div", "traffic-track");
  const bar = element("div", "traffic-bar");
  bar.style.height = column.heightPercent + "%";
  track.append(bar);
  columnEl.append(track, element("div", "traffic-value", column.compact),
    element("div", "traffic-month", column.label));
  return columnEl;
}

function renderTrafficStats() {
  const stats = state.trafficStats;
  const total = (key) => (stats ? formatNumber(stats[key], locale) : "--");
  byId("trafficTotalCalls").textContent = total("total_calls");
  byId("trafficTotalTokens").textContent = total("total_tokens");
  byId("trafficInputTokens").textContent = total("total_input_tokens");
  byId("trafficOutputTokens").textContent = total("total_output_tokens");
  byId("trafficStatus").textContent = state.trafficStatus;
  const months = stats && Array.isArray(stats.months) ? stats.months : [];
  trafficChartEl.className = months.length === 0 ? "traffic-empty" : "traffic-bars";
  if (months.length === 0) {
    trafficChartEl.textContent = tr(state.trafficBusy ? "readingTraffic" : "trafficNoData");
    return;
  }
  trafficChartEl.replaceChildren(...usageChartColumns(months, locale).map(usageChartColumn));
}

function setRechargeStatus(text) {
  state.rechargeStatus = text;
}

// Runs one recharge request: busy, with `progress` in the status line, until it ends.
async function runRechargeRequest(progress, request, fallback) {
  state.rechargeBusy = true;
  setRechargeStatus(progress);
  renderRechargeModal();
  try {
    await request();
  } catch (error) {
    setRechargeStatus(error.message || tr(fallback));
  } finally {
    state.rechargeBusy = false;
    renderRechargeModal();
  }
}

const postRecharge = (path, body) => api("/api/desktop/recharge/" + path, { method: "POST", body: JSON.stringify(body) });

function refreshRechargeBalance(progress = tr("readingBalance")) {
  return runRechargeRequest(progress, async () => {
    state.rechargeBalance = await postRecharge("balance", {});
    setRechargeStatus("");
  }, "balanceRefreshFailed");
}

function openRechargeModal() {
  state.rechargeModalOpen = true;
  state.rechargeTab = "recharge";
  renderRechargeModal();
  refreshRechargeBalance(tr("preparingRecharge"));
  requestAnimationFrame(() => rechargeAmountEl.focus());
}

function closeRechargeModal() {
  state.rechargeModalOpen = false;
  renderRechargeModal();
}

function submitRechargeCode() {
  const code = rechargeCodeEl.value.trim();
  if (!code || state.rechargeBusy) return Promise.resolve();
  return runRechargeRequest(tr("recharging"), async () => {
    state.rechargeBalance = await postRecharge("activate", { code });
    rechargeCodeEl.value = "";
    setRechargeStatus(tr("rechargeDone"));
  }, "rechargeFailed");
}

function submitRechargePayment() {
  if (state.rechargeBusy) return Promise.resolve();
  const amount = rechargeAmount();
  if (!amountAllowed(amount)) {
    setRechargeStatus(tr("amountRange"));
    renderRechargeModal();
    return Promise.resolve();
  }
  return runRechargeRequest(tr("creatingPayment"), async () => {
    const reply = await postRecharge("payment", { amount_yuan: amount, method: state.rechargeMethod });
    setRechargeStatus(reply && reply.message ? String(reply.message) : tr("paymentCreated"));
    if (reply && reply.payment_url) openWebAddress(reply.payment_url);
    state.rechargeBalance = await postRecharge("balance", {});
  }, "paymentFailed");
}

function openRechargeCodeShop() {
  if (state.rechargeBusy) return;
  const address = RECHARGE_CODE_SHOP_URL.trim();
  if (!address) {
    setRechargeStatus(tr("shopUrlMissing"));
    renderRechargeModal();
    return;
  }
  openWebAddress(address);
}

function refreshRechargeTraffic(progress = tr("readingTraffic")) {
  state.trafficBusy = true;
  state.trafficStatus = progress;
  renderRechargeModal();
  return postRecharge("traffic", {}).then((stats) => {
    state.trafficStats = stats;
    state.trafficStatus = "";
  }, (error) => {
    state.trafficStatus = error.message || tr("trafficRefreshFailed");
  }).finally(() => {
    state.trafficBusy = false;
    renderRechargeModal();
  });
}

function switchRechargeTab(tab) {
  state.rechargeTab = tab === "traffic" ? "traffic" : "recharge";
  renderRechargeModal();
  if (state.rechargeTab === "traffic" && !state.trafficBusy && !state.trafficStats) refreshRechargeTraffic();
}

function attachRechargeHandlers() {
  byId("rechargeClose").addEventListener("click", closeRechargeModal);
  rechargeModalEl.addEventListener("click", (event) => {
    if (event.target === rechargeModalEl && !state.rechargeBusy) closeRechargeModal();
  });
  for (const tab of document.querySelectorAll("[data-recharge-tab]")) {
    tab.addEventListener("click", () => switchRechargeTab(tab.dataset.rechargeTab));
  }
  byId("rechargeSubmit").addEventListener("click", submitRechargeCode);
  rechargeCodeEl.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && !event.isComposing) submitRechargeCode();
  });
  byId("rechargePayNow").addEventListener("click", submitRechargePayment);
  byId("rechargeCodeShop").addEventListener("click", openRechargeCodeShop);
  for (const chip of document.querySelectorAll("[data-recharge-amount]")) {
    chip.addEventListener("click", () => {
      rechargeAmountEl.value = chip.dataset.rechargeAmount;
      renderRechargeModal();
    });
  }
  for (const chip of document.querySelectorAll("[data-recharge-method]")) {
    chip.addEventListener("click", () => {
      state.rechargeMethod = chip.dataset.rechargeMethod || "wechat";
      renderRechargeModal();
    });
  }
  for (const field of [rechargeAmountEl, rechargeCodeEl]) field.addEventListener("input", renderRechargeModal);
  rechargeAmountEl.addEventListener("blur", () => {
    const amount = rechargeAmount();
    if (amountAllowed(amount)) rechargeAmountEl.value = String(amount);
    renderRechargeModal();
  });
}
