// Reading a terminal pane of the desktop page that shows a history whose line n reads n (`seq 1 2000`:
// the command's own line is line 0).

// Whether every numbered line wholly in the terminal's view (up to 2000) is drawn where the view shows
// it: {firstLine} of the view then, else null.
export function numberedLinesDrawnInView(page, sessionId) {
  return page.locator(`.terminal[data-focus="${sessionId}"]`).evaluate((terminal) => {
    const rowHeight = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--measured-term-row-height"));
    const box = terminal.getBoundingClientRect();
    const firstLine = Math.floor(terminal.scrollTop / rowHeight);
    const end = Math.floor((terminal.scrollTop + terminal.clientHeight) / rowHeight);
    let checked = 0;
    for (let line = Math.ceil(terminal.scrollTop / rowHeight); line < end; line += 1) {
      if (line < 1 || line > 2000) continue;
      const hit = document.elementFromPoint(box.left + 20, box.top + (line + 0.5) * rowHeight - terminal.scrollTop);
      const row = hit && hit.closest(".terminal-row");
      if (!row || row.textContent.trim() !== String(line)) return null;
      checked += 1;
    }
    return checked > 0 ? { firstLine } : null;
  });
}

// Moves the terminal's view as a drag of its scroll bar does: through `steps` places, one a frame, to
// `fraction` of the way down.
export function dragScrollBar(page, sessionId, fraction, steps) {
  return page.locator(`.terminal[data-focus="${sessionId}"]`).evaluate(async (element, [to, count]) => {
    const from = element.scrollTop;
    const target = Math.round((element.scrollHeight - element.clientHeight) * to);
    for (let step = 1; step <= count; step += 1) {
      element.scrollTop = from + Math.round(((target - from) * step) / count);
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
  }, [fraction, steps]);
}
