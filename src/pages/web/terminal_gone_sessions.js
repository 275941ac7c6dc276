// What a page keeps per session is dropped once the session leaves the workspace: a closed session's
// view, scroll state, notices, transcript and timers would otherwise stay until the page reloads. Each
// feature drops its own records, through the helper below; the page's start script tells them all.
const TerminalGoneSessions = (() => {
  // Drops from the maps and sets of `records` every session not in `present`.
  function dropGoneSessionEntries(records, present) {
    for (const kept of Object.values(records)) {
      for (const id of [...kept.keys()]) {
        if (!present.has(id)) kept.delete(id);
      }
    }
  }

  return {
    dropGoneSessionEntries,
  };
})();
