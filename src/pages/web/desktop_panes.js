// The desktop page's panes: one card per shown workspace window, laid out in the grid and laid out again
// when the windows, their states, the frame's size or the chosen pane change; a terminal holding a
// selection goes into its new pane as it is. The pane's buttons and a click that chooses it.
const DesktopPanes = (() => {
  const { gridEl } = DesktopFrame;

  const panes = {
    workspaceRenderSignature: "",
  };

  // Whether nothing is under way: no draw waits for its frame and no size sync is to come. For the
  // tests, which wait for it rather than for a time.
  function settled() {
    return !DesktopTerminalSizes.syncing() && DesktopTerminalDrawing.idle();
  }

  function gridSizeForLayout() {
    return {
      width: Math.max(1, gridEl.clientWidth || window.innerWidth),
      height: Math.max(1, gridEl.clientHeight || window.innerHeight - 96),
    };
  }

  function workspaceSignature(windows, layout, rects) {
    return JSON.stringify([DesktopActivePane.activeSessionId(), DesktopActivePane.fullscreenSessionId(),
      Math.round(gridEl.clientWidth), Math.round(gridEl.clientHeight), layout, windows.map((entry, index) => {
        const windowState = DesktopPaneCard.windowStateOf(entry.session_id) || {};
        const rect = rects[index];
        const status = DesktopPaneCard.paneStatus(entry.session_id, windowState);
        return [entry.session_id, entry.title, entry.cwd, Math.round(rect.left), Math.round(rect.top),
          Math.round(rect.width), Math.round(rect.height), windowState.detail, windowState.display_title,
          windowState.history_entry_id, status.label, status.phaseClass, status.notice];
      })]);
  }

  function renderWorkspace(force) {
    const windows = DesktopFrame.workspaceWindows();
    DesktopActivePane.settle(windows);
    if (windows.length === 0) {
      DesktopTerminalSizes.forgetSentSizes();
      if (force || panes.workspaceRenderSignature !== "empty") gridEl.replaceChildren();
      panes.workspaceRenderSignature = "empty";
      return;
    }
    // A hidden frame (behind the sign-in screen) has no size to lay panes out in: the panes laid out
    // before stay, with the reading places they had, until it shows again.
    if (gridEl.clientWidth === 0 || gridEl.clientHeight === 0) return;
    const shown = DesktopActivePane.shownWindows();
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
      if (DesktopTerminalRecords.terminalShown(terminal)) DesktopReaderPlace.storeScrollState(terminal.dataset.focus, terminal);
    }
    // The places of terminals that were not laid out are not kept.
    DesktopReaderPlace.forgetGoneSessions(present);
    const keptId = held.terminal ? held.terminal.dataset.focus : null;
    const keptEnds = held.terminal ? DesktopHeldSelection.noteEnds(held.terminal) : null;
    const keptScrollTop = held.terminal ? held.terminal.scrollTop : 0;
    gridEl.replaceChildren(...shown.map((entry, index) => DesktopPaneCard.paneElement(entry, rects[index])));
    if (held.terminal) {
      // The terminal with the selection goes into its new pane as it is, still drawing what it drew.
      DesktopTerminalRecords.terminalElement(keptId).replaceWith(held.terminal);
      held.terminal.scrollTop = keptScrollTop;
      DesktopHeldSelection.putBackEnds(keptEnds);
    }
    for (const terminal of gridEl.querySelectorAll(".terminal")) DesktopTerminalFit.fitTerminalRows(terminal);
    for (const entry of shown) {
      if (entry.session_id !== keptId) DesktopTerminalDrawing.noteDrawn(entry.session_id);
    }
    DesktopTerminalSizes.queueTerminalSizeSync(0);
    DesktopPaneWatches.watchShownSessions();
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
    DesktopPaneWatches.watchTerminal(id, { tail: true });
    renderWorkspace(true);
    DesktopPaneWatches.watchShownTerminals(false);
    if (focusInput) DesktopInput.focusSink();
  }

  // What a press, a drag or a selection held back is drawn once it has gone, and a layout that waited
  // for it is made.
  function drawHeldBack() {
    DesktopTerminalDrawing.drawHeldBack();
    renderWorkspaceSafely(true);
  }

  return { settled, renderWorkspaceSafely, focusSession, drawHeldBack };
})();
