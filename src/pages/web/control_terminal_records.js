// What the stories, the scroll, the drawing and the input read of each session: the view last taken for
// it, and whether its program has ended.
const ControlTerminalRecords = (() => {
  // session id -> the view last taken
  const views = new Map();

  function viewOf(id) {
    return views.get(id);
  }

  function keepView(id, view) {
    views.set(id, view);
  }

  // The records kept per session, by name. For the tests.
  function sessionRecords() {
    return { views };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // Whether the session's program has ended, by its workspace window or its last view.
  function programEnded(id) {
    const entry = ControlFrame.windows().find((candidate) => candidate.session_id === id);
    return TerminalEndedPrograms.programEnded(entry, views.get(id));
  }

  return {
    viewOf, keepView, sessionRecords, forgetGoneSessions, programEnded,
  };
})();
