// Which session takes the keys, the pastes and the context menu: the pane the user chose last, by their
// own act on this page (a press or a click in it, its context menu, its full-screen button, a game they
// asked for while they did nothing else). Nothing that arrives later moves the keys once the user has
// chosen or typed: not a workspace message, whoever's focus it carries, nor a reply to a request, nor the
// full screen of the last visit. When the chosen session goes, no pane has the keys until the user
// chooses one: a line half typed never continues in another session.
const DesktopActivePane = (() => {
  const UI_STATE_KEY = "desktop-ui-state";

  const active = {
    chosenSessionId: null,
    // the pane shown alone, which holds the keys while it is
    fullscreenSessionId: null,
    // whether the page's start has passed: the workspace's choice and the last visit's full screen
    // are taken only before the user's first choice or key
    userActed: false,
    startChoiceTaken: false,
    // the user's choices and keys so far: a reply moves the keys only when none came after its request
    userActs: 0,
    // a session the page asked the backend to open: chosen once its pane arrives
    awaitedSessionId: null,
    // the last visit's full-screen window, {sessionId, historyEntryId, ordinal}, until the start passes
    savedFullscreen: null,
    // the record in storage, written again only when it changes
    storedText: null,
    // a session the gateway was to be told of while the connection was closed: told once it opens
    untoldFocus: null,
  };

  // Tells the gateway which session the page gave the keys; told again once the connection opens
  // when it is closed (the last visit's full screen comes back with the desktop's state, which may
  // arrive first).
  function tellFocus(id) {
    active.untoldFocus = DesktopFrame.send({ type: "focus", session_id: id }) ? null : id;
  }

  function connected() {
    const id = active.untoldFocus;
    if (id) tellFocus(id);
  }

  function activeSessionId() {
    return active.fullscreenSessionId || active.chosenSessionId;
  }

  function fullscreenSessionId() {
    return active.fullscreenSessionId;
  }

  // The workspace's windows whose panes are shown: the one shown alone, else all.
  function shownWindows() {
    const windows = DesktopFrame.workspaceWindows();
    if (!active.fullscreenSessionId) return windows;
    return windows.filter((entry) => entry.session_id === active.fullscreenSessionId);
  }

  function noteUserAct() {
    active.userActs += 1;
    active.userActed = true;
    active.awaitedSessionId = null;
    active.savedFullscreen = null;
  }

  // The user's own choice; the gateway hears of it unless a press has told it already.
  function choose(id, { sendFocus = true } = {}) {
    if (!id) return;
    noteUserAct();
    active.chosenSessionId = id;
    if (sendFocus) tellFocus(id);
    else active.untoldFocus = null;
  }

  // A key or a paste sent to the active session.
  function noteTyped() {
    noteUserAct();
  }

  // The user shows the pane alone: it takes the keys, and keeps them when all panes show again.
  function showAlone(id) {
    choose(id);
    active.fullscreenSessionId = id;
    saveFullscreen();
  }

  function showAll() {
    active.fullscreenSessionId = null;
    saveFullscreen();
  }

  // The page asks the backend for a session (a game to create or open): gives the ticket its reply
  // hands to `awaitSession`.
  function askForSession() {
    return active.userActs;
  }

  // The reply's session takes the keys once its pane is there, unless the user chose a pane or typed
  // after asking. The gateway answers the focus with the workspace that brings the pane.
  function awaitSession(id, ticket) {
    if (!id || ticket !== active.userActs) return;
    active.awaitedSessionId = String(id);
    tellFocus(active.awaitedSessionId);
  }

  // An input method's composition: its text goes to the session it began in, or nowhere once that
  // session has gone.
  const composing = TerminalComposition.composition();

  function beginComposition() {
    composing.begin(activeSessionId());
  }

  const present = (id) => (DesktopFrame.workspaceWindows().some((entry) => entry.session_id === id) ? id : null);

  // Where text inserted now goes (TerminalComposition).
  function insertionSessionId() {
    return present(composing.insertionTarget(activeSessionId()));
  }

  // Where the text that ends the composition goes (TerminalComposition).
  function endComposition() {
    return present(composing.end(activeSessionId()));
  }

  function historyEntryOf(id) {
    const state = DesktopFrame.desktopWindowStates().find((entry) => entry.session_id === id);
    return (state && state.history_entry_id) || "";
  }

  // The full-screen window as stored: its session (the same after a reload), its folder's history
  // entry, and its place among the windows of that folder (the same after the program reopens them).
  function fullscreenRecord() {
    const id = active.fullscreenSessionId;
    if (!id) return { fullscreen_history_entry_id: "" };
    const entry = historyEntryOf(id);
    const sameFolder = DesktopFrame.workspaceWindows().filter((window) => entry && historyEntryOf(window.session_id) === entry);
    const ordinal = Math.max(0, sameFolder.findIndex((window) => window.session_id === id));
    return { fullscreen_history_entry_id: entry, fullscreen_session_id: id, fullscreen_entry_ordinal: ordinal };
  }

  function saveFullscreen() {
    const text = JSON.stringify(fullscreenRecord());
    if (text === active.storedText) return;
    active.storedText = text;
    try {
      window.localStorage.setItem(UI_STATE_KEY, text);
    } catch {
      // Storage is a convenience.
    }
  }

  // Read once at the start: the full screen to restore, if its window comes before the user acts.
  function loadSavedFullscreen() {
    try {
      const saved = JSON.parse(window.localStorage.getItem(UI_STATE_KEY) || "{}");
      if (!saved || typeof saved !== "object") return;
      const text = (value) => (typeof value === "string" ? value : "");
      const record = {
        historyEntryId: text(saved.fullscreen_history_entry_id),
        sessionId: text(saved.fullscreen_session_id),
        ordinal: Number.isInteger(saved.fullscreen_entry_ordinal) ? saved.fullscreen_entry_ordinal : 0,
      };
      if (record.historyEntryId || record.sessionId) active.savedFullscreen = record;
    } catch {
      // No storage, or an unreadable record: full screen starts empty.
    }
  }

  // The window the saved full screen was for: the same session after a reload, else the window at the
  // saved place among those of its folder.
  function savedFullscreenWindow(windows) {
    const saved = active.savedFullscreen;
    const bySession = windows.find((entry) => saved.sessionId && entry.session_id === saved.sessionId);
    if (bySession) return bySession.session_id;
    if (!saved.historyEntryId) return null;
    const sameFolder = windows.filter((entry) => historyEntryOf(entry.session_id) === saved.historyEntryId);
    return sameFolder.length > saved.ordinal ? sameFolder[saved.ordinal].session_id : null;
  }

  // Follows the workspace's windows: an awaited session that has arrived is chosen; before the user's
  // first act, the last visit's full screen comes back once and the workspace's choice is taken once;
  // a full-screen or chosen session that has gone leaves no pane with the keys.
  function settle(windows) {
    const has = (id) => windows.some((entry) => entry.session_id === id);
    if (active.awaitedSessionId && has(active.awaitedSessionId)) {
      active.chosenSessionId = active.awaitedSessionId;
      active.awaitedSessionId = null;
    }
    const restored = active.savedFullscreen && savedFullscreenWindow(windows);
    if (restored) {
      active.savedFullscreen = null;
      active.fullscreenSessionId = restored;
      active.chosenSessionId = restored;
      tellFocus(restored);
    }
    if (!active.userActed && !active.startChoiceTaken && windows.length > 0) {
      active.startChoiceTaken = true;
      if (!active.chosenSessionId) {
        active.chosenSessionId = has(DesktopFrame.workspaceActiveSessionId())
          ? DesktopFrame.workspaceActiveSessionId() : windows[0].session_id;
      }
    }
    if (active.fullscreenSessionId && !has(active.fullscreenSessionId)) active.fullscreenSessionId = null;
    if (active.chosenSessionId && !has(active.chosenSessionId)) active.chosenSessionId = null;
    // The stored record follows the full screen, and learns its window's folder once the state tells it.
    if (!active.savedFullscreen) saveFullscreen();
  }

  return {
    activeSessionId, fullscreenSessionId, shownWindows, choose, noteTyped, showAlone, showAll, askForSession, awaitSession,
    beginComposition, insertionSessionId, endComposition, loadSavedFullscreen, settle, connected,
  };
})();
