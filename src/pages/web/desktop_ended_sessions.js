// A session whose program has ended stays in the workspace until it is closed. Its pane says so, and
// what is typed there still goes to the gateway, whose refusal is shown in the pane
// (TerminalEndedPrograms keeps the inputs awaiting their replies).
const DesktopEndedSessions = (() => {
  // The gateway's refusal of input per session, and the sessions of the inputs whose replies are to come.
  const refusals = TerminalEndedPrograms.refusals();

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { sessionNotices: refusals.notices };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
    refusals.keepOnly(present);
  }

  // Replies to a closed connection's inputs will never come.
  function forgetAwaitedEndedReplies() {
    refusals.forgetAll();
  }

  // The gateway's refusal shown in the session's pane, if any.
  function sessionNotice(id) {
    return refusals.notices.get(id);
  }

  function sessionEnded(id) {
    const entry = DesktopFrame.workspaceWindows().find((candidate) => candidate.session_id === id);
    return TerminalEndedPrograms.programEnded(entry, DesktopTerminalRecords.snapshotOf(id));
  }

  function noteInputToEndedSession(id) {
    if (sessionEnded(id)) refusals.inputSent(id);
  }

  // The gateway took an input: the oldest one awaiting its reply has had it.
  function inputAcknowledged() {
    refusals.acknowledged();
  }

  // The gateway's `error` text, kept for the pane of the oldest input to an ended program still awaiting
  // its reply; true when the panes have it to show, false when no such input is waiting.
  function takeEndedInputError(text) {
    return refusals.refused(text);
  }

  return {
    sessionRecords, forgetGoneSessions, forgetAwaitedEndedReplies, sessionNotice,
    sessionEnded, noteInputToEndedSession, inputAcknowledged, takeEndedInputError,
  };
})();
