// The recharge dialog's number formats and usage chart columns (src/pages/web/desktop_formats.js,
// desktop_usage_chart.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { DesktopFormats, DesktopUsageChart } = loadPageScripts(["desktop_formats.js", "desktop_usage_chart.js"],
  ["DesktopFormats", "DesktopUsageChart"]);
const { centsToMoney, formatNumber, formatCompactNumber } = DesktopFormats;
const { usageChartColumns } = DesktopUsageChart;

describe("number formats", () => {
  const cases = [
    { format: centsToMoney, value: 12345, shown: "123.45" },
    { format: centsToMoney, value: 5, shown: "0.05" },
    { format: centsToMoney, value: -250, shown: "-2.50" },
    { format: centsToMoney, value: undefined, shown: "--" },
    { format: centsToMoney, value: "12345", shown: "--" },
    { format: centsToMoney, value: Infinity, shown: "--" },
    { format: formatNumber, value: 1234567.9, shown: "1,234,567" },
    { format: formatNumber, value: "42", shown: "42" },
    { format: formatNumber, value: null, shown: "--" },
    { format: formatNumber, value: "many", shown: "--" },
    { format: formatCompactNumber, value: 12345, shown: "1.2万" },
    { format: formatCompactNumber, value: 1500, shown: "1.5k" },
    { format: formatCompactNumber, value: 999, shown: "999" },
    { format: formatCompactNumber, value: 999.7, shown: "999" },
    { format: formatCompactNumber, value: 250000000, shown: "2.5亿" },
    { format: formatCompactNumber, value: -12000, shown: "-1.2万" },
    { format: formatCompactNumber, value: NaN, shown: "--" },
    { format: formatCompactNumber, value: undefined, shown: "--" },
  ];
  for (const c of cases) {
    test(`${c.format.name}(${String(c.value)}) is ${c.shown}`, () => assert.equal(c.format(c.value, "zh"), c.shown));
  }

  test("grouping follows the page's locale", () => {
    assert.equal(formatNumber(1234567, "en"), (1234567).toLocaleString("en-US"));
    assert.equal(formatNumber(1234567, "zh"), (1234567).toLocaleString("zh-CN"));
  });
});

describe("usage chart columns", () => {
  const plain = (value) => JSON.parse(JSON.stringify(value));

  test("bars scale to the busiest month, in reply order, with a sliver for an empty month", () => {
    const columns = plain(usageChartColumns([
      { month: "2026-09", calls: 3, total_tokens: 12345 },
      { month: "2026-10", calls: 1200, total_tokens: 250000000 },
      { month: "2026-11", calls: 0, total_tokens: 0 },
      { month: "2026-12", calls: 7, total_tokens: 1500 },
      { month: "<b>x</b>", total_tokens: 999 },
    ], "en"));
    assert.deepEqual(columns.map((column) => [column.label, column.compact, column.heightPercent]), [
      ["2026-09", "1.2万", 4],
      ["2026-10", "2.5亿", 100],
      ["2026-11", "0", 4],
      ["2026-12", "1.5k", 4],
      ["<b>x</b>", "999", 4],
    ]);
    assert.equal(columns[1].title, "2026-10 · 250,000,000 tokens · 1,200 calls");
    assert.equal(columns[4].title, "<b>x</b> · 999 tokens · -- calls");
  });

  test("heights are whole percents of the largest month", () => {
    const columns = usageChartColumns([{ month: "a", total_tokens: 200 }, { month: "b", total_tokens: 101 }], "zh");
    assert.deepEqual(columns.map((column) => column.heightPercent), [100, 51]);
  });

  test("months without tokens scale against 1, not against nothing", () => {
    const columns = usageChartColumns([{ month: "a", total_tokens: 0 }, { month: "b" }], "zh");
    assert.deepEqual(columns.map((column) => column.heightPercent), [4, 4]);
  });
});
