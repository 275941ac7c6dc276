// What a story says under its terminal: that typing there could not be sent while the connection was
// down, or the gateway's refusal of what was typed into its ended program.
const ControlNotices = (() => {
  // Said in a story whose typing could not be sent, as the desktop page says it.
  const INPUT_NOT_SENT = "未发送：与网关的连接已断开，正在重连";

  const notices = {
    // the gateway's refusals of what was typed into ended programs
    refusals: TerminalEndedPrograms.refusals(),
    // sessions whose typing or paste could not be sent while the connection was down
    droppedInput: new Set(),
  };

  // The story's notice, or undefined.
  function noticeOf(id) {
    return notices.droppedInput.has(id) ? INPUT_NOT_SENT : notices.refusals.notices.get(id);
  }

  // Input went to the session: the gateway's reply may be a refusal to show.
  function inputSent(id) {
    if (ControlTerminalRecords.programEnded(id)) notices.refusals.inputSent(id);
  }

  // Input for the session could not be sent. Whether its story has a new notice to show.
  function inputDropped(id) {
    if (notices.droppedInput.has(id)) return false;
    notices.droppedInput.add(id);
    return true;
  }

  function inputAcknowledged() {
    notices.refusals.acknowledged();
  }

  // The gateway's refusal of an input to an ended program, for that session's story. Whether a story
  // has it to show.
  function inputRefused(text) {
    return notices.refusals.refused(text);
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
    return { refusals: notices.refusals.notices, droppedInput: notices.droppedInput };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
    notices.refusals.keepOnly(present);
  }

  return {
    sessionRecords, forgetGoneSessions, noticeOf, inputSent, inputDropped, inputAcknowledged, inputRefused,
    connectionOpened, connectionClosed,
  };
})();
