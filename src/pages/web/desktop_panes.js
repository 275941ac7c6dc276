// The desktop page's panes: one card per workspace window, its terminal drawn from the views the
// gateway pushes for the sessions the page watches, and the terminal size reported back to the session.
const DesktopPanes = (() => {
  const { element, gridEl } = DesktopFrame;

  // The panes' own state: the sizes sent and the size-sync timers.
  const panes = {
    sentTerminalSizes: new Map(),
    workspaceRenderSignature: "",
    syncSizeTimer: null,
    syncSizeBurstTimer: null,
    // a size sync is queued or under way
    sizeSyncing: false,
  };

  // The panes' records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { sentTerminalSizes: panes.sentTerminalSizes, ...watches.sessionRecords() };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // Whether nothing is under way: no draw waits for its frame and no size sync is to come. For the
  // tests, which wait for it rather than for a time.
  function settled() {
    return !panes.sizeSyncing && DesktopTerminalDrawing.idle();
  }

  // Changes that did not fit the view kept ask for the whole view again, the older lines with it when
  // they were on their way, as the unwatch drops that request too.
  const watches = TerminalWatches.create({
    send: DesktopFrame.send,
    watchAgain: (id) => watchTerminal(id, { expandUp: DesktopScroll.historyLoading(id) }),
  });

  // A new connection watches nothing yet.
  function forgetWatches() {
    watches.forgetAll();
  }

  // The shown panes' sessions are watched, the others not: a hidden pane costs no pushes.
  function watchShownSessions() {
    const shown = new Set(shownWindows().map((entry) => entry.session_id));
    watches.unwatchAllBut(shown);
    for (const id of shown) {
      if (!watches.watching(id)) watchTerminal(id);
    }
  }

  // A reader this close to the bottom follows the newest lines.
  const FOLLOW_BOTTOM_PX = 60;

  // The pill's class by the window state's phase code; other phases (bootstrapping, unknown) have none.
  const PHASE_CLASSES = {
    active: "active", ready: "ready", stall: "stall", permission: "permission", rate_limited: "rate_limited",
    attention: "attention", disconnected: "disconnected",
  };

  function sessionVisibleLines(sessionId) {
    const element = DesktopTerminalRecords.terminalElement(sessionId);
    return DesktopWatchLines.visibleLineCount(element ? element.clientHeight : 0, DesktopTerminalRecords.rowHeightPx());
  }

  function windowStateOf(sessionId) {
    return DesktopFrame.desktopWindowStates().find((entry) => entry.session_id === sessionId) || null;
  }

  function shownWindows() {
    const windows = DesktopFrame.workspaceWindows();
    const fullscreen = DesktopActivePane.fullscreenSessionId();
    if (!fullscreen) return windows;
    return windows.filter((entry) => entry.session_id === fullscreen);
  }

  function gridSizeForLayout() {
    return {
      width: Math.max(1, gridEl.clientWidth || window.innerWidth),
      height: Math.max(1, gridEl.clientHeight || window.innerHeight - 96),
    };
  }

  // The pane's pill and notice: a lost connection first, then the program's end, then the window state.
  function paneStatus(id, windowState) {
    const lost = DesktopFrame.connectionLost();
    const ended = DesktopEndedSessions.sessionEnded(id);
    let label = (windowState && windowState.label) || TerminalTexts.tr("paneWatching");
    if (lost) label = TerminalTexts.tr("connectionLost");
    else if (ended) label = TerminalTexts.tr("programEnded");
    const phase = lost || ended ? "disconnected" : windowState && windowState.phase;
    let notice = ended ? DesktopEndedSessions.sessionNotice(id) : undefined;
    if (DesktopFrame.inputDropped(id)) notice = TerminalTexts.tr("inputNotSent");
    return { label, phaseClass: Object.hasOwn(PHASE_CLASSES, phase) ? PHASE_CLASSES[phase] : "", notice };
  }

  function paneElement(entry, rect) {
    const id = entry.session_id;
    const windowState = windowStateOf(id);
    const fullscreen = DesktopActivePane.fullscreenSessionId() === id;
    const card = element("article", "card" + (id === DesktopActivePane.activeSessionId() ? " active" : ""));
    card.dataset.sessionId = id;
    card.dataset.sessionCard = id;
    card.style.cssText = `left:${rect.left}px;top:${rect.top}px;width:${rect.width}px;height:${rect.height}px`;

    const head = element("div", "card-head");
    const line = element("div", "line-1");
    const title = (windowState && windowState.display_title) || entry.title || "";
    // A long title gives way to the pill and the buttons; its whole text is the tooltip.
    const titleEl = element("span", "label", title);
    if (title) titleEl.title = title;
    line.append(titleEl);
    const detail = (windowState && windowState.detail) || entry.cwd || "";
    if (detail) {
      const detailEl = element("span", "detail-text", detail);
      detailEl.title = detail;
      line.append(detailEl);
    }
    const status = paneStatus(id, windowState);
    line.append(element("span", "phase" + (status.phaseClass ? " " + status.phaseClass : ""), status.label));
    const actions = element("div", "card-actions");
    const fullscreenText = TerminalTexts.tr(fullscreen ? "paneRestore" : "paneFullscreen");
    const fullscreenButton = element("button", "card-btn");
    fullscreenButton.type = "button";
    fullscreenButton.dataset.fullscreen = id;
    fullscreenButton.title = fullscreenText;
    fullscreenButton.setAttribute("aria-label", fullscreenText);
    fullscreenButton.append(element("span", fullscreen ? "icon restore" : "icon fullscreen"));
    const closeButton = element("button", "card-btn close");
    closeButton.type = "button";
    closeButton.dataset.close = id;
    closeButton.title = "x";
    closeButton.setAttribute("aria-label", "x");
    closeButton.append(element("span", "icon close"));
    actions.append(fullscreenButton, closeButton);
    head.append(line, actions);

    const body = element("div", "card-body");
    const terminal = element("div", "terminal");
    terminal.dataset.focus = id;
    terminal.innerHTML = DesktopTerminalDrawing.terminalHtml(id);
    body.append(terminal);
    if (status.notice !== undefined) body.append(element("div", "terminal-notice", status.notice));
    card.append(head, body);
    return card;
  }

  function workspaceSignature(windows, layout, rects) {
    return JSON.stringify([DesktopActivePane.activeSessionId(), DesktopActivePane.fullscreenSessionId(),
      Math.round(gridEl.clientWidth), Math.round(gridEl.clientHeight), layout, windows.map((entry, index) => {
        const windowState = windowStateOf(entry.session_id) || {};
        const rect = rects[index];
        const status = paneStatus(entry.session_id, windowState);
        return [entry.session_id, entry.title, entry.cwd, Math.round(rect.left), Math.round(rect.top),
          Math.round(rect.width), Math.round(rect.height), windowState.detail, windowState.display_title,
          windowState.history_entry_id, status.label, status.phaseClass, status.notice];
      })]);
  }

  function renderWorkspace(force) {
    const windows = DesktopFrame.workspaceWindows();
    DesktopActivePane.settle(windows);
    if (windows.length === 0) {
      panes.sentTerminalSizes.clear();
      if (force || panes.workspaceRenderSignature !== "empty") gridEl.replaceChildren();
      panes.workspaceRenderSignature = "empty";
      return;
    }
    // A hidden frame (behind the sign-in screen) has no size to lay panes out in: the panes laid out
    // before stay, with the reading places they had, until it shows again.
    if (gridEl.clientWidth === 0 || gridEl.clientHeight === 0) return;
    const shown = shownWindows();
    const size = gridSizeForLayout();
    const layout = DesktopLayout.workspaceLayout(shown.length, size.width, size.height);
    const slots = DesktopLayout.workspaceSlots(layout, shown.length);
    const rects = DesktopLayout.workspaceRects(layout, slots, gridEl.clientWidth, gridEl.clientHeight);
    const signature = workspaceSignature(shown, layout, rects);
    if (!force && signature === panes.workspaceRenderSignature) return;
    const held = heldTerminal(shown);
    if (held.wait && !force) return;
    panes.workspaceRenderSignature = signature;

    const present = new Set();
    const listed = new Set(windows.map((entry) => entry.session_id));
    for (const terminal of gridEl.querySelectorAll(".terminal")) {
      present.add(terminal.dataset.focus);
      // The pane of a session that has left goes now: its state is not taken again.
      if (!listed.has(terminal.dataset.focus)) continue;
      if (DesktopTerminalRecords.terminalShown(terminal)) DesktopScroll.storeScrollState(terminal.dataset.focus, terminal);
    }
    DesktopScroll.forgetScrollStatesExcept(present);
    const keptId = held.terminal ? held.terminal.dataset.focus : null;
    const keptEnds = held.terminal ? DesktopHeldSelection.noteEnds(held.terminal) : null;
    const keptScrollTop = held.terminal ? held.terminal.scrollTop : 0;
    gridEl.replaceChildren(...shown.map((entry, index) => paneElement(entry, rects[index])));
    if (held.terminal) {
      // The terminal with the selection goes into its new pane as it is, still drawing what it drew.
      DesktopTerminalRecords.terminalElement(keptId).replaceWith(held.terminal);
      held.terminal.scrollTop = keptScrollTop;
      DesktopHeldSelection.putBackEnds(keptEnds);
    }
    for (const terminal of gridEl.querySelectorAll(".terminal")) fitTerminalRows(terminal);
    for (const entry of shown) {
      if (entry.session_id !== keptId) DesktopTerminalDrawing.noteDrawn(entry.session_id);
    }
    queueTerminalSizeSync(0);
    watchShownSessions();
    for (const card of gridEl.querySelectorAll(".card")) attachPaneHandlers(card, card.dataset.sessionId === keptId);
    requestAnimationFrame(() => {
      for (const entry of shown) {
        const terminal = DesktopTerminalRecords.terminalElement(entry.session_id);
        if (terminal) DesktopScroll.restoreTerminalScrollState(entry.session_id, terminal);
      }
    });
  }

  // What a selection held in a terminal asks of a pane layout: {terminal} to carry along into the new
  // panes (a selection wholly in the terminal of a pane still shown); {wait} when the layout would
  // destroy a selection it cannot carry; neither when there is none, or its pane goes.
  function heldTerminal(shown) {
    for (const terminal of gridEl.querySelectorAll(".terminal")) {
      if (!DesktopHeldSelection.touches(terminal)) continue;
      if (!shown.some((entry) => entry.session_id === terminal.dataset.focus)) return {};
      return DesktopHeldSelection.noteEnds(terminal) ? { terminal } : { wait: true };
    }
    return {};
  }

  // A press or a drag under way in a terminal holds the layout; a selection left behind does not.
  function renderWorkspaceSafely(force) {
    if (!force && (DesktopInput.pressedSessionId() !== null || DesktopInput.dragSelecting())) return;
    renderWorkspace(force);
  }

  // `kept`: the pane holds the terminal of the pane it replaces, whose handlers are attached already.
  function attachPaneHandlers(card, kept) {
    const id = card.dataset.sessionId;
    const terminal = card.querySelector(".terminal");
    if (!kept) {
      DesktopScroll.restoreTerminalScrollState(id, terminal);
      DesktopScroll.attachTerminalScrollHandlers(terminal, id);
      DesktopInput.attachTerminalPointerHandlers(terminal, id);
    }
    card.addEventListener("click", (event) => {
      if (event.target.closest("button")) return;
      // A click on the head lets go of a selection. Not as the button goes down: the panes drawn anew
      // for it could take the head away before the click that chooses the pane.
      if (event.target.closest(".card-head")) DesktopInput.letGoOnPress(event);
      // A drag selecting in this pane's terminal that ends beside it chose the pane with its press; a
      // selection elsewhere never keeps a click from choosing this pane.
      if (DesktopInput.currentTerminalSelectionText() && card.contains(window.getSelection().anchorNode)) return;
      focusSession(id, { focusInput: true });
    });
    for (const button of card.querySelectorAll(".card-btn")) {
      // The keys stay with the chosen pane: a button that took the focus would swallow them, and Space
      // would press it again.
      button.addEventListener("mousedown", (event) => event.preventDefault());
    }
    card.querySelector("[data-fullscreen]").addEventListener("click", () => toggleFullscreen(id));
    card.querySelector("[data-close]").addEventListener("click", () => closePane(id));
  }

  function toggleFullscreen(id) {
    if (DesktopActivePane.fullscreenSessionId() === id) DesktopActivePane.showAll();
    else DesktopActivePane.showAlone(id);
    renderWorkspace(true);
    // Not the button's, which has gone with the panes it was drawn in.
    DesktopInput.focusSink();
  }

  // The pane stays until the gateway's workspace without it arrives; the keys go back at once.
  function closePane(id) {
    if (DesktopActivePane.fullscreenSessionId() === id) DesktopActivePane.showAll();
    DesktopFrame.send({ type: "close_session", session_id: id });
    if (DesktopActivePane.activeSessionId()) DesktopInput.focusSink();
  }

  // `sendFocus` false when a press in the terminal has already told the gateway.
  function focusSession(id, { focusInput = false, sendFocus = true } = {}) {
    DesktopActivePane.choose(id, { sendFocus });
    watchTerminal(id, { tail: true });
    renderWorkspace(true);
    watchShownTerminals(false);
    if (focusInput) DesktopInput.focusSink();
  }

  // Watches the session's lines: the newest (`tail`, or a reader following them), a step of older lines
  // above those kept (`expandUp`), else the lines at the reader's view; `unlessWatched` as
  // TerminalWatches takes it. True when sent.
  function watchTerminal(id, { tail = false, expandUp = false, unlessWatched = false } = {}) {
    if (!id) return false;
    if (!expandUp && DesktopScroll.historyLoading(id)) return false;
    const stored = DesktopTerminalRecords.viewOf(id);
    const follow = tail || !stored || DesktopScroll.recordedFollowBottom(id);
    const lines = DesktopWatchLines.watchLines(stored, sessionVisibleLines(id),
      { expandUp, follow, reader: follow ? null : DesktopScroll.linesInView(id) });
    return watches.watch(id, lines, { unlessWatched });
  }

  // `full`: every shown pane is watched again, at the lines its reader is at (a new connection, a
  // resize, the window's focus); else only those not watched yet. A reader scrolled up keeps its place:
  // its lines are pushed as they change, and with them a history that was cleared under it.
  function watchShownTerminals(full) {
    if (DesktopFrame.workspaceWindows().length === 0) {
      DesktopFrame.send({ type: "workspace" });
      return;
    }
    syncVisibleTerminalSizes();
    if (!full) {
      watchShownSessions();
      return;
    }
    for (const entry of shownWindows()) {
      if (!DesktopScroll.historyLoading(entry.session_id)) watchTerminal(entry.session_id);
    }
  }

  function followsBottom(id) {
    const terminal = DesktopTerminalRecords.terminalElement(id);
    if (terminal) return DesktopTerminalRecords.nearBottom(terminal, FOLLOW_BOTTOM_PX);
    return DesktopScroll.recordedFollowBottom(id);
  }

  function acceptView(view) {
    if (!view || !view.id) return;
    const id = view.id;
    // An answer that arrives after its session left the workspace has no pane to go to.
    if (!DesktopFrame.workspaceWindows().some((entry) => entry.session_id === id)) return;
    const history = DesktopScroll.historyRequestOf(id);
    const verdict = DesktopWatchLines.viewAcceptance({
      stored: DesktopTerminalRecords.viewOf(id), incoming: view, history, followsBottom: followsBottom(id),
      reader: DesktopScroll.linesInView(id), now: Date.now(),
    });
    if (verdict.giveUpHistory) DesktopScroll.dropHistoryRequest(id);
    if (!verdict.accept) return;
    const wasEnded = DesktopEndedSessions.sessionEnded(id);
    DesktopTerminalRecords.keepView(id, view);
    DesktopScroll.historyReplyArrived(id);
    // The pane's status follows the program's end; a pane not laid out yet is laid out with the lines.
    const laidOut = Boolean(DesktopTerminalRecords.terminalElement(id));
    if (!laidOut || DesktopEndedSessions.sessionEnded(id) !== wasEnded) renderWorkspaceSafely(false);
    DesktopTerminalDrawing.draw(id);
    // Lines drawn may bring the scroll bar, which narrows the terminal.
    queueTerminalSizeSync(30);
  }

  // A pushed `view` or `view_changes`, made whole.
  function takePushedView(message) {
    if (message.type === "view_changes" && message.view) {
      DesktopHeldSelection.linesDropped(message.view.id, TerminalView.number(message.lines_dropped));
    }
    const view = watches.take(message);
    if (view) acceptView(view);
  }

  // What a press, a drag or a selection held back is drawn once it has gone, and a layout that waited
  // for it is made.
  function drawHeldBack() {
    DesktopTerminalDrawing.drawHeldBack();
    renderWorkspaceSafely(true);
  }

  const measuringCanvas = document.createElement("canvas");

  function measureTerminalMetrics(terminal) {
    const style = window.getComputedStyle(terminal);
    const font = style.font || "16px/18px Consolas, monospace";
    const customWidth = parseFloat(style.getPropertyValue("--term-cell-width"));
    const customHeight = parseFloat(style.getPropertyValue("--term-row-height"));
    const measured = DesktopTerminalRecords.terminalMetrics();
    let cellWidth = customWidth > 0 ? customWidth : measured.cellWidth || 9;
    let rowHeight = customHeight > 0 ? customHeight : parseFloat(style.lineHeight) || measured.rowHeight || 18;
    const context = measuringCanvas.getContext("2d");
    if (context) {
      context.font = font;
      const metrics = context.measureText("MMMMMMMMMM");
      if (metrics.width > 0) cellWidth = metrics.width / 10;
      const glyphHeight = (metrics.actualBoundingBoxAscent || 0) + (metrics.actualBoundingBoxDescent || 0);
      rowHeight = Math.max(rowHeight, Math.ceil(glyphHeight + 3));
    }
    cellWidth = Math.min(18, Math.max(7, cellWidth));
    rowHeight = Math.min(28, Math.max(16, rowHeight));
    DesktopTerminalRecords.setTerminalMetrics({ cellWidth, rowHeight });
    // A change on the root restyles every cell of every pane: written only when it is one.
    const root = document.documentElement.style;
    if (root.getPropertyValue("--measured-term-cell-width") !== cellWidth + "px") {
      root.setProperty("--measured-term-cell-width", cellWidth + "px");
    }
    if (root.getPropertyValue("--measured-term-row-height") !== rowHeight + "px") {
      root.setProperty("--measured-term-row-height", rowHeight + "px");
    }
    return { cellWidth, rowHeight };
  }

  // The terminal's margin below its last row: the style sheet's least margin, and what is left of the
  // pane's height below the last whole row: at the bottom of the history the view then holds exactly
  // the rows reported to the session, and a full-screen program's screen shows nothing of the
  // scroll-back above it.
  function terminalGridSize(terminal) {
    const metrics = measureTerminalMetrics(terminal);
    const style = window.getComputedStyle(terminal);
    const px = (value) => parseFloat(value) || 0;
    const leastBottomMargin = px(style.getPropertyValue("--terminal-bottom-margin"));
    const width = Math.max(160, terminal.clientWidth - px(style.paddingLeft) - px(style.paddingRight));
    const height = terminal.clientHeight - px(style.paddingTop) - leastBottomMargin;
    const rows = Math.max(8, Math.floor(Math.max(120, height) / metrics.rowHeight));
    return {
      // One column less than fits, so a line that fills the terminal never meets the scroll bar.
      columns: Math.max(20, Math.floor(width / metrics.cellWidth) - 1),
      rows,
      bottomMargin: leastBottomMargin + Math.max(0, height - rows * metrics.rowHeight),
    };
  }

  // Sizes the terminal's bottom margin to its rows; gives the size, or null for a terminal of a hidden
  // frame (behind the sign-in screen), which has no size.
  function fitTerminalRows(terminal) {
    if (!DesktopTerminalRecords.terminalShown(terminal)) return null;
    const size = terminalGridSize(terminal);
    if (terminal.style.paddingBottom !== size.bottomMargin + "px") terminal.style.paddingBottom = size.bottomMargin + "px";
    return size;
  }

  function syncVisibleTerminalSizes() {
    // Laid out for the frame's size before they are measured: a frame shown again after the sign-in
    // may still hold panes of another size, which the session would take for a moment.
    renderWorkspaceSafely(false);
    const present = new Set();
    for (const terminal of gridEl.querySelectorAll(".terminal")) {
      const id = terminal.dataset.focus;
      present.add(id);
      const size = fitTerminalRows(terminal);
      if (!size) continue;
      const sent = panes.sentTerminalSizes.get(id);
      if (sent && sent.columns === size.columns && sent.rows === size.rows) continue;
      if (DesktopFrame.send({ type: "resize", session_id: id, columns: size.columns, rows: size.rows })) {
        panes.sentTerminalSizes.set(id, { columns: size.columns, rows: size.rows });
      }
    }
    for (const id of [...panes.sentTerminalSizes.keys()]) {
      if (!present.has(id)) panes.sentTerminalSizes.delete(id);
    }
  }

  function queueTerminalSizeSync(delay = 0) {
    clearTimeout(panes.syncSizeTimer);
    clearTimeout(panes.syncSizeBurstTimer);
    panes.sizeSyncing = true;
    panes.syncSizeTimer = setTimeout(() => {
      requestAnimationFrame(() => {
        syncVisibleTerminalSizes();
        panes.syncSizeBurstTimer = setTimeout(() => {
          syncVisibleTerminalSizes();
          panes.syncSizeBurstTimer = setTimeout(() => {
            syncVisibleTerminalSizes();
            panes.sizeSyncing = false;
          }, 220);
        }, 80);
      });
    }, delay);
  }

  return {
    sessionRecords, forgetGoneSessions, settled, forgetWatches, renderWorkspaceSafely, focusSession,
    watchTerminal, watchShownTerminals, acceptView, takePushedView, drawHeldBack, queueTerminalSizeSync,
  };
})();
