// The views a watching page is pushed: a whole view, or the lines changed since the view before, made
// whole here against the last view of that session, so both pages draw full views as before, each
// line with its cells (TerminalLineRuns).
const TerminalViewUpdates = (() => {
  // session id -> the last view made whole
  const views = new Map();

  // Whether window place `place` is among the `changed` [first, end) ranges.
  function changedPlace(changed, place) {
    return changed.some(([first, end]) => place >= first && place < end);
  }

  function textLines(view) {
    const lines = String(view.plain_text ?? "").split("\n");
    return lines.length === view.lines.length ? lines : null;
  }

  // The whole view a `view_changes` message makes of `base`, or null when the base lacks a line it
  // keeps (the page then asks for the whole view again). Line n of the base is line n - `lines_dropped`
  // of the view once that many lines left the top of the history.
  function applyChanges(base, message) {
    const view = message.view;
    const changed = Array.isArray(message.changed) ? message.changed : [];
    const count = TerminalView.number(message.line_count);
    const dropped = TerminalView.number(message.lines_dropped);
    const changedLines = Array.isArray(view.lines) ? view.lines : [];
    const everyLine = changedLines.length === count;
    // No line changed (the history grew below the window, the cursor moved): no text either.
    const changedTexts = everyLine ? null : changedLines.length === 0 ? [] : String(view.plain_text ?? "").split("\n");
    const baseTexts = base && Array.isArray(base.lines) ? textLines(base) : null;
    if (!everyLine && (!baseTexts || changedTexts.length !== changedLines.length)) return null;
    const lines = [];
    const texts = [];
    let next = 0;
    for (let place = 0; place < count; place += 1) {
      if (changedPlace(changed, place)) {
        if (next >= changedLines.length) return null;
        lines.push(changedLines[next]);
        if (!everyLine) texts.push(changedTexts[next]);
        next += 1;
        continue;
      }
      if (!baseTexts) return null;
      const at = TerminalView.number(view.line_offset) + dropped + place - TerminalView.number(base.line_offset);
      if (at < 0 || at >= base.lines.length) return null;
      lines.push(base.lines[at]);
      texts.push(baseTexts[at]);
    }
    return { ...view, lines, plain_text: everyLine ? String(view.plain_text ?? "") : texts.join("\n") };
  }

  // The whole view a pushed message brings, kept as the base of the next changes; null when it cannot
  // be made.
  function take(pushed) {
    const message = { ...pushed, view: TerminalLineRuns.withCells(pushed.view) };
    const incoming = message.type === "view" ? message.view : null;
    if (incoming && incoming.id) {
      views.set(incoming.id, incoming);
      return incoming;
    }
    const id = message.view && message.view.id;
    if (!id) return null;
    const made = applyChanges(views.get(id), message);
    if (made) views.set(id, made);
    else views.delete(id);
    return made;
  }

  // A new connection starts every watch afresh.
  function forgetAll() {
    views.clear();
  }

  return { take, applyChanges, forgetAll };
})();
