// The usage chart's columns: one per month in the order given, each bar scaled against the month
// with the most tokens, never lower than a sliver so that an empty month still shows.
const DesktopUsageChart = (() => {
  const USAGE_BAR_MIN_PERCENT = 4;

  function usageChartColumns(months, pageLocale) {
    const tokens = (month) => {
      const value = Number(month && month.total_tokens);
      return Number.isFinite(value) ? value : 0;
    };
    const scale = Math.max(1, ...months.map(tokens));
    return months.map((month) => {
      const label = String((month && month.month) ?? "");
      return {
        label,
        compact: DesktopFormats.formatCompactNumber(tokens(month)),
        heightPercent: Math.max(USAGE_BAR_MIN_PERCENT, Math.round((tokens(month) / scale) * 100)),
        title: label + " · " + DesktopFormats.formatNumber(tokens(month), pageLocale) + " tokens · " +
          DesktopFormats.formatNumber(month && month.calls, pageLocale) + " calls",
      };
    });
  }

  return {
    usageChartColumns,
  };
})();
