// A session whose program has ended stays in the workspace until it is closed. Its pane says so, and
// what is typed there still goes to the gateway, whose refusal is shown in the pane
// (TerminalEndedPrograms keeps the inputs awaiting their replies).
const DesktopEndedSessions = (() => {
  // The gateway's refusal of input per session, and the sessions of the inputs whose replies are to come.
  const refusals = TerminalEndedPrograms.refusals();

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { sessionNotices: refusals.refused };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
    refusals.keepOnly(present);
  }

  // Replies to a closed connection's inputs will never come.
  function forgetAwaitedEndedReplies() {
    refusals.forgetAll();
  }

  // What the session's pane says of the gateway's refusal, if any.
  function sessionNotice(id) {
    return refusals.refused.has(id) ? TerminalTexts.tr("inputRefusedProgramEnded") : undefined;
  }

  function sessionEnded(id) {
    const entry = DesktopFrame.workspaceWindows().find((candidate) => candidate.session_id === id);
    return TerminalEndedPrograms.programEnded(entry, DesktopTerminalRecords.viewOf(id));
  }

  // Input went to the session, the message sent last: its reply may be a refusal to show.
  function noteInputToEndedSession(id) {
    if (sessionEnded(id)) refusals.inputSent(id, TerminalConnection.lastSentPlace());
  }

  // An `ack` or an `error` answering the message at `place`: the refusal of an input to an ended program
  // goes to that session's pane. Whether the panes have it to show.
  function replied(place, message) {
    return refusals.replied(place, message);
  }

  return {
    sessionRecords, forgetGoneSessions, forgetAwaitedEndedReplies, sessionNotice,
    sessionEnded, noteInputToEndedSession, replied,
  };
})();
