// The sessions a page watches on its connection: a watch asks the gateway for a session's lines and to
// push them again as they change, until an unwatch or another watch of the session. The views pushed
// are made whole here (TerminalViewUpdates); changes that do not fit the view kept ask for the whole
// view again. A new connection watches nothing.
const TerminalWatches = (() => {
  // The watches of one page.
  //   send(message): sends a message on the page's connection; false when it did not go
  //   watchAgain(id): watches the session again, at the lines the page wants now
  function create({ send, watchAgain }) {
    // session id -> the lines watched, as "start_line:line_count"
    const watched = new Map();

    // Watches the lines {start_line, line_count} of the session. `unlessWatched`: nothing is sent when
    // these lines are watched already, as their changes come anyway; a watch sent again is answered
    // with the whole view. True when sent.
    function watch(id, lines, { unlessWatched = false } = {}) {
      const key = `${lines.start_line}:${lines.line_count}`;
      if (unlessWatched && watched.get(id) === key) return false;
      if (!send({ type: "watch", session_id: id, start_line: lines.start_line, line_count: lines.line_count })) return false;
      watched.set(id, key);
      return true;
    }

    function unwatch(id) {
      if (watched.has(id) && send({ type: "unwatch", session_id: id })) watched.delete(id);
    }

    // Unwatches every session but those in `kept`.
    function unwatchAllBut(kept) {
      for (const id of [...watched.keys()]) {
        if (!kept.has(id)) unwatch(id);
      }
    }

    function watching(id) {
      return watched.has(id);
    }

    // The whole view a pushed `view` or `view_changes` brings, or null: then the session is watched
    // afresh, its first view whole.
    function take(message) {
      const view = TerminalViewUpdates.take(message);
      if (view) return view;
      const id = message.view && message.view.id;
      if (id) {
        unwatch(id);
        watchAgain(id);
      }
      return null;
    }

    // A new connection: every watch starts afresh, its first view whole.
    function forgetAll() {
      watched.clear();
      TerminalViewUpdates.forgetAll();
    }

    // The records kept per session, by name. For the tests.
    function sessionRecords() {
      return { watchedSessions: watched };
    }

    return { watch, unwatch, unwatchAllBut, watching, take, forgetAll, sessionRecords };
  }

  return { create };
})();
