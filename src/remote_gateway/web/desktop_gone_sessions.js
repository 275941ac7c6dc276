// What the desktop page keeps per session is dropped once the session leaves the workspace: a closed
// session's snapshot, scroll state, transcript and timers would otherwise stay until the page reloads.
// Each feature drops its own records (forgetGonePaneRecords and the like); these are the frame's.
const SESSION_KEYED_STATE = [
  "terminals", "terminalScrollState", "terminalRenderSignatures", "inputSnapshotTimers", "pendingPrependState",
  "loadingHistory", "sessionHistory", "sessionNotices",
];

// Drops from the maps and sets of `records` named in `names` every session not in `present`.
function dropGoneSessionEntries(records, names, present) {
  for (const name of names) {
    const kept = records[name];
    for (const id of [...kept.keys()]) {
      if (!present.has(id)) kept.delete(id);
    }
  }
}

function forgetGoneSessions() {
  const present = new Set(workspaceWindows().map((entry) => entry.session_id));
  for (const [id, timer] of state.inputSnapshotTimers) {
    if (!present.has(id)) clearTimeout(timer);
  }
  dropGoneSessionEntries(state, SESSION_KEYED_STATE, present);
  forgetGonePaneRecords(present);
  forgetGoneScrollRecords(present);
  forgetGoneInputRecords(present);
  state.endedInputSessions = state.endedInputSessions.filter((id) => present.has(id));
}
