// Number formats of the recharge dialog: money in yuan from cents, grouped counts and compact counts.
const DesktopFormats = (() => {
  const NO_FIGURE = "--";

  function centsToMoney(cents) {
    return typeof cents === "number" && Number.isFinite(cents) ? (cents / 100).toFixed(2) : NO_FIGURE;
  }

  // Digit grouping follows the page's locale ("zh" or "en").
  function formatNumber(value, pageLocale) {
    const number = Number(value);
    if (value === null || value === undefined || !Number.isFinite(number)) return NO_FIGURE;
    return Math.floor(number).toLocaleString(pageLocale === "zh" ? "zh-CN" : "en-US");
  }

  const COMPACT_UNITS = [
    { size: 100000000, suffix: "亿" },
    { size: 10000, suffix: "万" },
    { size: 1000, suffix: "k" },
  ];

  function formatCompactNumber(value) {
    const number = Number(value);
    if (value === null || value === undefined || !Number.isFinite(number)) return NO_FIGURE;
    const unit = COMPACT_UNITS.find((candidate) => Math.abs(number) >= candidate.size);
    return unit ? (number / unit.size).toFixed(1) + unit.suffix : String(Math.floor(number));
  }

  return {
    centsToMoney, formatNumber, formatCompactNumber,
  };
})();
