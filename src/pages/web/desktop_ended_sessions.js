// A session whose program has ended stays in the workspace until it is closed. Its pane says so, and
// what is typed there still goes to the gateway, whose refusal is shown in the pane
// (TerminalEndedPrograms keeps the inputs awaiting their replies).
const DesktopEndedSessions = (() => {
  // The gateway's refusal of input per session, and the sessions of the inputs whose replies are to come.
  const ended = {
    sessionNotices: new Map(),
    awaitedReplies: TerminalEndedPrograms.awaitedReplies(),
  };

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { sessionNotices: ended.sessionNotices };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
    ended.awaitedReplies.keepOnly(present);
  }

  // Replies to a closed connection's inputs will never come.
  function forgetAwaitedEndedReplies() {
    ended.awaitedReplies.forgetAll();
  }

  // The gateway's refusal shown in the session's pane, if any.
  function sessionNotice(id) {
    return ended.sessionNotices.get(id);
  }

  function sessionEnded(id) {
    const entry = DesktopFrame.workspaceWindows().find((candidate) => candidate.session_id === id);
    return TerminalEndedPrograms.programEnded(entry, DesktopTerminalRecords.snapshotOf(id));
  }

  function noteInputToEndedSession(id) {
    if (sessionEnded(id)) ended.awaitedReplies.inputSent(id);
  }

  // The gateway took an input: the oldest one awaiting its reply has had it.
  function inputAcknowledged() {
    ended.awaitedReplies.acknowledged();
  }

  // The gateway's `error` text, kept for the pane of the oldest input to an ended program still awaiting
  // its reply; true when the panes have it to show, false when no such input is waiting.
  function takeEndedInputError(text) {
    const id = ended.awaitedReplies.refused();
    if (!id) return false;
    ended.sessionNotices.set(id, String(text ?? ""));
    return true;
  }

  return {
    sessionRecords, forgetGoneSessions, forgetAwaitedEndedReplies, sessionNotice,
    sessionEnded, noteInputToEndedSession, inputAcknowledged, takeEndedInputError,
  };
})();
