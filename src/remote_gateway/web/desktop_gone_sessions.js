// What the desktop page keeps per session is dropped once the session leaves the workspace: a closed
// session's snapshot, scroll state, transcript and timers would otherwise stay until the page reloads.
const SESSION_KEYED_STATE = [
  "terminals", "terminalScrollState", "sentTerminalSizes", "pendingTerminalRenders", "deferredTerminalRenders",
  "terminalRenderSignatures", "inputSnapshotTimers", "pendingImagePrefixes", "pendingPrependState", "loadingHistory",
  "lastHistoryRequestAt", "lastProgramScrollInputAt", "sessionHistory", "expandingSessionHistory",
  "loadingSessionHistory", "sessionNotices",
];

function forgetGoneSessions() {
  const present = new Set(workspaceWindows().map((entry) => entry.session_id));
  for (const [id, timer] of state.inputSnapshotTimers) {
    if (!present.has(id)) clearTimeout(timer);
  }
  for (const name of SESSION_KEYED_STATE) {
    const kept = state[name];
    for (const id of [...kept.keys()]) {
      if (!present.has(id)) kept.delete(id);
    }
  }
  state.endedInputSessions = state.endedInputSessions.filter((id) => present.has(id));
}
