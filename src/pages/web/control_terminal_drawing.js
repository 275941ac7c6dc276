// The stories' terminals drawn from their sessions' views. A view is kept as it comes and drawn at the
// next frame: views that come while one is drawn replace each other, and only the newest is drawn.
const ControlTerminalDrawing = (() => {
  const drawing = {
    // the sessions whose newest view waits for the next frame to be drawn, and that frame
    toDraw: new Set(),
    frame: 0,
    // terminal element -> the view it draws
    drawnViews: new WeakMap(),
  };

  function terminalHtml(view) {
    return ControlTerminalHtml.renderTerminalHtml(view, ControlCharacterWidths.advance);
  }

  function parseLines(html) {
    const template = document.createElement("template");
    template.innerHTML = html;
    return [...template.content.childNodes];
  }

  // The terminal element, built anew with its story, draws `view`.
  function noteDrawn(element, view) {
    drawing.drawnViews.set(element, view);
  }

  function drawTerminals() {
    drawing.frame = 0;
    for (const id of drawing.toDraw) {
      const element = ControlFrame.terminalElement(id);
      const view = ControlTerminalRecords.viewOf(id);
      if (!element || !TerminalView.mustRedraw(drawing.drawnViews.get(element), view, ControlTerminalHtml.CONTROL_DRAWING)) {
        continue;
      }
      ControlScroll.captureTerminalScroll(id, element);
      const htmls = ControlTerminalHtml.lineHtmls(view, ControlCharacterWidths.advance);
      if (htmls.length > 0) ControlDrawnLines.draw(element, htmls, parseLines);
      else element.textContent = ControlTerminalHtml.NO_OUTPUT;
      drawing.drawnViews.set(element, view);
      ControlScroll.restoreTerminalScroll(id, element, true);
    }
    drawing.toDraw.clear();
  }

  // Draws the session's newest view at the next frame.
  function draw(id) {
    drawing.toDraw.add(id);
    if (!drawing.frame) drawing.frame = requestAnimationFrame(drawTerminals);
  }

  return {
    terminalHtml, noteDrawn, draw,
  };
})();
