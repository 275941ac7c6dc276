// The one session the control page watches, its story shown: the gateway pushes its lines as they
// change (TerminalWatches), and changes that do not fit the view kept have it watched again.
const ControlWatches = (() => {
  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   watchAgain(id): watches the session again, at the lines its reader wants now
  let later = { watchAgain: () => {} };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  const watches = TerminalWatches.create({ send: TerminalConnection.send, watchAgain: (id) => later.watchAgain(id) });

  // Watches the lines {start_line, line_count} of the session and unwatches every other. True when sent.
  function watchOnly(id, lines) {
    watches.unwatchAllBut(new Set([id]));
    return watches.watch(id, lines);
  }

  return {
    wire, watchOnly, watching: watches.watching, take: watches.take, forgetAll: watches.forgetAll,
  };
})();
