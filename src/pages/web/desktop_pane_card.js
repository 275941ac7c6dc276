// A pane's card: its head (the window's title and folder, the pill of its state, the full-screen and
// close buttons), its terminal, and the notice under it.
const DesktopPaneCard = (() => {
  const { element } = DesktopFrame;

  // The pill's class by the window state's phase code; other phases (bootstrapping, unknown) have none.
  const PHASE_CLASSES = {
    active: "active", ready: "ready", stall: "stall", permission: "permission", rate_limited: "rate_limited",
    attention: "attention", disconnected: "disconnected",
  };

  function windowStateOf(sessionId) {
    return DesktopFrame.desktopWindowStates().find((entry) => entry.session_id === sessionId) || null;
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

  return { windowStateOf, paneStatus, paneElement };
})();
