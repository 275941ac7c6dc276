// Which session takes the keys, the pastes and the context menu: the pane the user chose (a press or
// a click in it, its context menu, a game the page opened), or the pane shown alone in full screen. A
// workspace message never moves it, whoever's focus it carries; only when its session has gone does
// the first pane take over.
const DesktopActivePane = (() => {
  const active = {
    chosenSessionId: null,
    // the pane shown alone, which holds the keys while it is
    fullscreenSessionId: null,
    // a session the page asked the backend to open: chosen once its pane arrives
    awaitedSessionId: null,
  };

  function activeSessionId() {
    return active.fullscreenSessionId || active.chosenSessionId;
  }

  function fullscreenSessionId() {
    return active.fullscreenSessionId;
  }

  // The user's own choice; the gateway hears of it unless a press has told it already.
  function choose(id, { sendFocus = true } = {}) {
    if (!id) return;
    active.awaitedSessionId = null;
    active.chosenSessionId = id;
    if (sendFocus) DesktopFrame.send({ type: "focus", session_id: id });
  }

  // The pane shown alone takes the keys, and keeps them when all panes show again.
  function showAlone(id) {
    choose(id);
    active.fullscreenSessionId = id;
  }

  function showAll() {
    active.fullscreenSessionId = null;
  }

  // A game the page created or opened: chosen once its pane is there. The gateway answers the focus
  // with the workspace that brings the pane.
  function awaitSession(id) {
    if (!id) return;
    active.awaitedSessionId = String(id);
    DesktopFrame.send({ type: "focus", session_id: active.awaitedSessionId });
  }

  // Follows the workspace's windows: an awaited session that has arrived is chosen; a full-screen
  // session that has gone shows all panes again; a chosen one that has gone gives way to the first
  // pane (at the start, to the workspace's own choice).
  function settle(windows) {
    const has = (id) => windows.some((entry) => entry.session_id === id);
    if (active.awaitedSessionId && has(active.awaitedSessionId)) choose(active.awaitedSessionId, { sendFocus: false });
    if (active.fullscreenSessionId && !has(active.fullscreenSessionId)) active.fullscreenSessionId = null;
    if (!active.chosenSessionId && windows.length > 0) {
      active.chosenSessionId = DesktopFrame.workspaceActiveSessionId() || windows[0].session_id;
    }
    if (!has(active.chosenSessionId)) active.chosenSessionId = windows.length > 0 ? windows[0].session_id : null;
  }

  return { activeSessionId, fullscreenSessionId, choose, showAlone, showAll, awaitSession, settle };
})();
