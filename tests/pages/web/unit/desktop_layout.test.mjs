// Where the desktop page places its panes (src/pages/web/desktop_layout.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { workspaceLayout, workspaceSlots, workspaceRects, chooseEvenGrid } = loadPageScripts(
  ["desktop_layout.js"], ["DesktopLayout"]).DesktopLayout;

const plain = (value) => JSON.parse(JSON.stringify(value));

describe("workspaceLayout on a 1500 × 820 grid", () => {
  const cases = [
    { count: 0, layout: { columns: 1, rows: 1, featured: false } },
    { count: 1, layout: { columns: 1, rows: 1, featured: false } },
    { count: 2, layout: { columns: 2, rows: 1, featured: false } },
    { count: 3, layout: { columns: 3, rows: 1, featured: true } },
    { count: 4, layout: { columns: 2, rows: 2, featured: false } },
    { count: 5, layout: { columns: 3, rows: 2, featured: true } },
    { count: 8, layout: { columns: 4, rows: 2, featured: false } },
  ];
  for (const c of cases) {
    test(`${c.count} panes`, () => assert.deepEqual(plain(workspaceLayout(c.count, 1500, 820)), c.layout));
  }

  test("a tie keeps the layout with fewer rows", () => {
    // On 310 × 100, 4 × 1 cells are half the target shape and 2 × 2 cells twice it: equal scores.
    assert.deepEqual(plain(chooseEvenGrid(4, 310, 100)), { columns: 4, rows: 1 });
    assert.deepEqual(plain(chooseEvenGrid(4, 309, 100)), { columns: 2, rows: 2 });
  });
});

describe("workspaceSlots and workspaceRects", () => {
  test("five panes: the first spans both rows of the left column", () => {
    const layout = workspaceLayout(5, 1500, 820);
    assert.deepEqual(plain(workspaceSlots(layout, 5)).map((slot) => [slot.column, slot.row, slot.rowSpan]),
      [[1, 1, 2], [2, 1, 1], [3, 1, 1], [2, 2, 1], [3, 2, 1]]);
    const rects = plain(workspaceRects(layout, workspaceSlots(layout, 5), 1500, 820));
    const cellWidth = (1500 - 24) / 3;
    const cellHeight = (820 - 12) / 2;
    assert.deepEqual(rects[0], { left: 0, top: 0, width: cellWidth, height: 820 });
    assert.deepEqual(rects[4], { left: 2 * (cellWidth + 12), top: cellHeight + 12, width: cellWidth, height: cellHeight });
  });

  test("without a featured pane panes fill rows left to right", () => {
    const layout = { columns: 2, rows: 2, featured: false };
    assert.deepEqual(plain(workspaceSlots(layout, 4)).map((slot) => [slot.column, slot.row]),
      [[1, 1], [2, 1], [1, 2], [2, 2]]);
  });

  test("a grid too small for its gaps gives empty cells, not negative ones", () => {
    const layout = { columns: 3, rows: 1, featured: false };
    const rects = plain(workspaceRects(layout, workspaceSlots(layout, 3), 10, 10));
    assert.ok(rects.every((rect) => rect.width === 0 && rect.height === 10));
  });
});
