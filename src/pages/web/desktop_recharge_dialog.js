// The recharge dialog of the account and credit service: balance, recharge codes, payment orders and
// the token usage by month. One recharge request runs at a time; the figures stay for the page's life.
const DesktopRechargeDialog = (() => {
  const { byId, element } = DesktopFrame;
  const { tr } = TerminalTexts;

  // This dialog's own state; other files go through the functions returned below.
  const dialog = {
    open: false,
    busy: false,
    balance: null,
    status: "",
    method: "wechat",
    tab: "recharge",
    trafficBusy: false,
    trafficStats: null,
    trafficStatus: "",
  };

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
    rechargeModalEl.classList.toggle("open", dialog.open);
    for (const tab of document.querySelectorAll("[data-recharge-tab]")) {
      tab.classList.toggle("active", tab.dataset.rechargeTab === dialog.tab);
    }
    byId("rechargePaneRecharge").classList.toggle("active", dialog.tab === "recharge");
    byId("rechargePaneTraffic").classList.toggle("active", dialog.tab === "traffic");
    const balance = dialog.balance || {};
    byId("rechargeBalance").textContent = DesktopFormats.centsToMoney(balance.balance);
    byId("rechargeTotalRecharge").textContent = DesktopFormats.centsToMoney(balance.total_recharge);
    byId("rechargeTotalConsume").textContent = DesktopFormats.centsToMoney(balance.total_consume);
    const amount = rechargeAmount();
    byId("rechargeAmountPreview").textContent = amount + "¥";
    byId("rechargeStatus").textContent = dialog.tab === "recharge" ? dialog.status : "";

    const busy = dialog.busy;
    byId("rechargeSubmit").disabled = busy || rechargeCodeEl.value.trim() === "";
    byId("rechargePayNow").disabled = busy || !amountAllowed(amount);
    for (const control of [rechargeCodeEl, rechargeAmountEl, byId("rechargeCodeShop")]) control.disabled = busy;
    for (const chip of document.querySelectorAll("[data-recharge-amount]")) {
      chip.disabled = busy;
      chip.classList.toggle("active", Number(chip.dataset.rechargeAmount) === amount);
    }
    for (const chip of document.querySelectorAll("[data-recharge-method]")) {
      chip.disabled = busy;
      chip.classList.toggle("active", chip.dataset.rechargeMethod === dialog.method);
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
    const stats = dialog.trafficStats;
    const total = (key) => (stats ? DesktopFormats.formatNumber(stats[key], TerminalTexts.pageLocale()) : "--");
    byId("trafficTotalCalls").textContent = total("total_calls");
    byId("trafficTotalTokens").textContent = total("total_tokens");
    byId("trafficInputTokens").textContent = total("total_input_tokens");
    byId("trafficOutputTokens").textContent = total("total_output_tokens");
    byId("trafficStatus").textContent = dialog.trafficStatus;
    const months = stats && Array.isArray(stats.months) ? stats.months : [];
    trafficChartEl.className = months.length === 0 ? "traffic-empty" : "traffic-bars";
    if (months.length === 0) {
      trafficChartEl.textContent = tr(dialog.trafficBusy ? "readingTraffic" : "trafficNoData");
      return;
    }
    const columns = DesktopUsageChart.usageChartColumns(months, TerminalTexts.pageLocale());
    trafficChartEl.replaceChildren(...columns.map(usageChartColumn));
  }

  function setRechargeStatus(text) {
    dialog.status = text;
  }

  // Runs one recharge request: busy, with `progress` in the status line, until it ends.
  async function runRechargeRequest(progress, request, fallback) {
    dialog.busy = true;
    setRechargeStatus(progress);
    renderRechargeModal();
    try {
      await request();
    } catch (error) {
      setRechargeStatus(error.message || tr(fallback));
    } finally {
      dialog.busy = false;
      renderRechargeModal();
    }
  }

  const postRecharge = (path, body) =>
    DesktopFrame.api("/api/desktop/recharge/" + path, { method: "POST", body: JSON.stringify(body) });

  function refreshRechargeBalance(progress = tr("readingBalance")) {
    return runRechargeRequest(progress, async () => {
      dialog.balance = await postRecharge("balance", {});
      setRechargeStatus("");
    }, "balanceRefreshFailed");
  }

  function openRechargeModal() {
    dialog.open = true;
    dialog.tab = "recharge";
    renderRechargeModal();
    refreshRechargeBalance(tr("preparingRecharge"));
    requestAnimationFrame(() => rechargeAmountEl.focus());
  }

  function closeRechargeModal() {
    dialog.open = false;
    renderRechargeModal();
  }

  function submitRechargeCode() {
    const code = rechargeCodeEl.value.trim();
    if (!code || dialog.busy) return Promise.resolve();
    return runRechargeRequest(tr("recharging"), async () => {
      dialog.balance = await postRecharge("activate", { code });
      rechargeCodeEl.value = "";
      setRechargeStatus(tr("rechargeDone"));
    }, "rechargeFailed");
  }

  function submitRechargePayment() {
    if (dialog.busy) return Promise.resolve();
    const amount = rechargeAmount();
    if (!amountAllowed(amount)) {
      setRechargeStatus(tr("amountRange"));
      renderRechargeModal();
      return Promise.resolve();
    }
    return runRechargeRequest(tr("creatingPayment"), async () => {
      const reply = await postRecharge("payment", { amount_yuan: amount, method: dialog.method });
      setRechargeStatus(reply && reply.message ? String(reply.message) : tr("paymentCreated"));
      if (reply && reply.payment_url) DesktopWebAddress.openWebAddress(reply.payment_url);
      dialog.balance = await postRecharge("balance", {});
    }, "paymentFailed");
  }

  function openRechargeCodeShop() {
    if (dialog.busy) return;
    const address = RECHARGE_CODE_SHOP_URL.trim();
    if (!address) {
      setRechargeStatus(tr("shopUrlMissing"));
      renderRechargeModal();
      return;
    }
    DesktopWebAddress.openWebAddress(address);
  }

  function refreshRechargeTraffic(progress = tr("readingTraffic")) {
    dialog.trafficBusy = true;
    dialog.trafficStatus = progress;
    renderRechargeModal();
    return postRecharge("traffic", {}).then((stats) => {
      dialog.trafficStats = stats;
      dialog.trafficStatus = "";
    }, (error) => {
      dialog.trafficStatus = error.message || tr("trafficRefreshFailed");
    }).finally(() => {
      dialog.trafficBusy = false;
      renderRechargeModal();
    });
  }

  function switchRechargeTab(tab) {
    dialog.tab = tab === "traffic" ? "traffic" : "recharge";
    renderRechargeModal();
    if (dialog.tab === "traffic" && !dialog.trafficBusy && !dialog.trafficStats) refreshRechargeTraffic();
  }

  function attachRechargeHandlers() {
    DesktopDialogEscape.register(closeUnlessBusy);
    byId("rechargeClose").addEventListener("click", closeRechargeModal);
    rechargeModalEl.addEventListener("click", (event) => {
      if (event.target === rechargeModalEl && !dialog.busy) closeRechargeModal();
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
        dialog.method = chip.dataset.rechargeMethod || "wechat";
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

  // Escape closes the dialog, but not while a request runs. Returns whether it closed it.
  function closeUnlessBusy() {
    if (!dialog.open || dialog.busy) return false;
    closeRechargeModal();
    return true;
  }

  return {
    render: renderRechargeModal, open: openRechargeModal, submitPayment: submitRechargePayment,
    attachHandlers: attachRechargeHandlers,
  };
})();
