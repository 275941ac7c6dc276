// Where the desktop page places its panes: a grid of even cells close to a wide screen's shape, and for
// an odd count a first pane spanning the left column.
const DesktopLayout = (() => {
  const PANE_TARGET_RATIO = 1.55;
  const PANE_GAP_PX = 12;

  function chooseEvenGrid(count, width, height) {
    let best = { columns: count, rows: 1, score: Infinity };
    for (let rows = 1; rows <= count; rows += 1) {
      if (count % rows !== 0) continue;
      const columns = count / rows;
      const ratio = width / columns / (height / rows);
      const score = Math.abs(Math.log(ratio / PANE_TARGET_RATIO)) + (columns < rows ? 0.18 : 0);
      // Strictly smaller: on a tie the layout with fewer rows stays.
      if (score < best.score) best = { columns, rows, score };
    }
    return { columns: best.columns, rows: best.rows };
  }

  function workspaceLayout(count, width, height) {
    if (count <= 1) return { columns: 1, rows: 1, featured: false };
    if (count % 2 === 0) return { ...chooseEvenGrid(count, width, height), featured: false };
    const grid = chooseEvenGrid(count - 1, width, height);
    return { columns: grid.columns + 1, rows: grid.rows, featured: true };
  }

  // Column and row (from 1) and spans of each of `count` panes.
  function workspaceSlots(layout, count) {
    const slots = [];
    for (let i = 0; i < count; i += 1) {
      if (!layout.featured) {
        slots.push({ column: (i % layout.columns) + 1, row: Math.floor(i / layout.columns) + 1, columnSpan: 1, rowSpan: 1 });
      } else if (i === 0) {
        slots.push({ column: 1, row: 1, columnSpan: 1, rowSpan: layout.rows });
      } else {
        const k = i - 1;
        const columns = Math.max(1, layout.columns - 1);
        slots.push({ column: (k % columns) + 2, row: Math.floor(k / columns) + 1, columnSpan: 1, rowSpan: 1 });
      }
    }
    return slots;
  }

  // Pixel rectangles of the slots in a grid of `width` × `height`.
  function workspaceRects(layout, slots, width, height) {
    const cellWidth = Math.max((width - PANE_GAP_PX * (layout.columns - 1)) / layout.columns, 0);
    const cellHeight = Math.max((height - PANE_GAP_PX * (layout.rows - 1)) / layout.rows, 0);
    return slots.map((slot) => ({
      left: (slot.column - 1) * (cellWidth + PANE_GAP_PX),
      top: (slot.row - 1) * (cellHeight + PANE_GAP_PX),
      width: cellWidth * slot.columnSpan + PANE_GAP_PX * (slot.columnSpan - 1),
      height: cellHeight * slot.rowSpan + PANE_GAP_PX * (slot.rowSpan - 1),
    }));
  }

  return {
    chooseEvenGrid, workspaceLayout, workspaceSlots, workspaceRects,
  };
})();
