// The views the gateway pushes for the panes' sessions, taken or let go (DesktopWatchLines.viewAcceptance):
// one taken is kept, answers a request for older lines, and is drawn in its pane.
const DesktopPaneViews = (() => {
  // A reader this close to the bottom follows the newest lines.
  const FOLLOW_BOTTOM_PX = 60;

  function followsBottom(id) {
    const terminal = DesktopTerminalRecords.terminalElement(id);
    if (terminal) return DesktopTerminalRecords.nearBottom(terminal, FOLLOW_BOTTOM_PX);
    return DesktopReaderPlace.recordedFollowBottom(id);
  }

  function acceptView(view) {
    if (!view || !view.id) return;
    const id = view.id;
    // An answer that arrives after its session left the workspace has no pane to go to.
    if (!DesktopFrame.workspaceWindows().some((entry) => entry.session_id === id)) return;
    const history = DesktopOlderLines.historyRequestOf(id);
    const verdict = DesktopWatchLines.viewAcceptance({
      stored: DesktopTerminalRecords.viewOf(id), incoming: view, history, followsBottom: followsBottom(id),
      reader: DesktopLinesInView.linesInView(id), now: Date.now(),
    });
    if (verdict.giveUpHistory) DesktopOlderLines.dropHistoryRequest(id);
    if (!verdict.accept) return;
    const wasEnded = DesktopEndedSessions.sessionEnded(id);
    DesktopTerminalRecords.keepView(id, view);
    DesktopOlderLines.historyReplyArrived(id);
    // The pane's status follows the program's end; a pane not laid out yet is laid out with the lines.
    const laidOut = Boolean(DesktopTerminalRecords.terminalElement(id));
    if (!laidOut || DesktopEndedSessions.sessionEnded(id) !== wasEnded) DesktopPanes.renderWorkspaceSafely(false);
    DesktopTerminalDrawing.draw(id);
    // Lines drawn may bring the scroll bar, which narrows the terminal.
    DesktopTerminalSizes.queueTerminalSizeSync(30);
  }

  // A pushed `view` or `view_changes`, made whole.
  function takePushedView(message) {
    if (message.type === "view_changes" && message.view) {
      DesktopHeldSelection.linesDropped(message.view.id, TerminalView.number(message.lines_dropped));
    }
    const view = DesktopPaneWatches.take(message);
    if (view) acceptView(view);
  }

  return { acceptView, takePushedView };
})();
