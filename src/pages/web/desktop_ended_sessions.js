// A session whose program has ended stays in the workspace until it is closed. Its pane says so, and
// what is typed there still goes to the gateway, whose refusal is shown in the pane: the reply names no
// session, so the sessions of such inputs are kept in order until their replies come. Each input gets
// one reply, an `ack` or an `error`: the gateway may still take an input sent just as the program
// ended, and its ack must take its place off the queue lest a later, unrelated error land in the pane.
const DesktopEndedSessions = (() => {
  const ENDED_LABEL = "断开";
  const ENDED_INPUT_LIMIT = 64;

  // The gateway's refusal of input per session, and the sessions of the inputs whose replies are to come.
  const ended = {
    sessionNotices: new Map(),
    awaitedReplies: [],
  };

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { sessionNotices: ended.sessionNotices };
  }

  function forgetGoneSessions(present) {
    DesktopGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
    ended.awaitedReplies = ended.awaitedReplies.filter((id) => present.has(id));
  }

  // Replies to a closed connection's inputs will never come.
  function forgetAwaitedEndedReplies() {
    ended.awaitedReplies = [];
  }

  // The gateway's refusal shown in the session's pane, if any.
  function sessionNotice(id) {
    return ended.sessionNotices.get(id);
  }

  function sessionEnded(id) {
    const entry = DesktopFrame.workspaceWindows().find((candidate) => candidate.session_id === id);
    const snapshot = DesktopPanes.snapshotOf(id);
    return (entry && entry.connected === false) || (snapshot && snapshot.connected === false) || false;
  }

  function noteInputToEndedSession(id) {
    if (!sessionEnded(id)) return;
    ended.awaitedReplies.push(id);
    if (ended.awaitedReplies.length > ENDED_INPUT_LIMIT) ended.awaitedReplies.shift();
  }

  // The gateway took an input: the oldest one awaiting its reply has had it.
  function inputAcknowledged() {
    ended.awaitedReplies.shift();
  }

  // The gateway's `error` text, shown in the pane of the oldest input to an ended program still awaiting
  // its reply; false when no such input is waiting.
  function showEndedInputError(text) {
    const id = ended.awaitedReplies.shift();
    if (!id) return false;
    ended.sessionNotices.set(id, String(text ?? ""));
    DesktopPanes.renderWorkspaceSafely(false);
    return true;
  }

  return {
    ENDED_LABEL, sessionRecords, forgetGoneSessions, forgetAwaitedEndedReplies, sessionNotice,
    sessionEnded, noteInputToEndedSession, inputAcknowledged, showEndedInputError,
  };
})();
