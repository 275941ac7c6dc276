// A session whose program has ended stays in the workspace until it is closed. Its pane says so, and
// what is typed there still goes to the gateway, whose refusal is shown in the pane: the reply names no
// session, so the sessions of such inputs are kept in order until their replies come.
const ENDED_LABEL = "断开";
const ENDED_INPUT_LIMIT = 64;

function sessionEnded(id) {
  const entry = workspaceWindows().find((candidate) => candidate.session_id === id);
  const snapshot = state.terminals.get(id);
  return (entry && entry.connected === false) || (snapshot && snapshot.connected === false) || false;
}

function noteInputToEndedSession(id) {
  if (!sessionEnded(id)) return;
  state.endedInputSessions.push(id);
  if (state.endedInputSessions.length > ENDED_INPUT_LIMIT) state.endedInputSessions.shift();
}

// The gateway's `error` text, shown in the pane of the oldest input to an ended program still awaiting
// its reply; false when no such input is waiting.
function showEndedInputError(text) {
  const id = state.endedInputSessions.shift();
  if (!id) return false;
  state.sessionNotices.set(id, String(text ?? ""));
  renderWorkspaceSafely(false);
  return true;
}
