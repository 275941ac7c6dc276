// What a story says under its terminal: that typing there could not be sent while the connection was
// down, or that the gateway refused what was typed into its ended program.
const ControlNotices = (() => {
  const notices = {
    // the gateway's refusals of what was typed into ended programs
    refusals: TerminalEndedPrograms.refusals(),
    // sessions whose typing or paste could not be sent while the connection was down
    droppedInput: new Set(),
  };

  // The story's notice, as the desktop page says it, or undefined.
  function noticeOf(id) {
    if (notices.droppedInput.has(id)) return TerminalTexts.tr("inputNotSent");
    return notices.refusals.refused.has(id) ? TerminalTexts.tr("inputRefusedProgramEnded") : undefined;
  }

  // Input went to the session, the message sent last: the gateway's reply may be a refusal to show.
  function inputSent(id) {
    if (ControlTerminalRecords.programEnded(id)) notices.refusals.inputSent(id, TerminalConnection.lastSentPlace());
  }

  // Input for the session could not be sent. Whether its story has a new notice to show.
  function inputDropped(id) {
    if (notices.droppedInput.has(id)) return false;
    notices.droppedInput.add(id);
    return true;
  }

  // An `ack` or an `error` answering the message at `place`: the refusal of an input to an ended program
  // goes to that session's story. Whether a story has it to show.
  function replied(place, message) {
    return notices.refusals.replied(place, message);
  }

  // A connection back clears the notices of what was dropped meanwhile. Whether any was.
  function connectionOpened() {
    if (notices.droppedInput.size === 0) return false;
    notices.droppedInput.clear();
    return true;
  }

  // Replies to a closed connection's inputs will never come.
  function connectionClosed() {
    notices.refusals.forgetAll();
  }

  // The records kept per session, by name. For the tests.
  function sessionRecords() {
    return { refusals: notices.refusals.refused, droppedInput: notices.droppedInput };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
    notices.refusals.keepOnly(present);
  }

  return {
    sessionRecords, forgetGoneSessions, noticeOf, inputSent, inputDropped, replied, connectionOpened,
    connectionClosed,
  };
})();
