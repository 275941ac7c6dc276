// The size of each shown terminal reported to its session: fitted and sent when it changes, again in a
// short burst after a layout, as the panes settle (a scroll bar that comes narrows a terminal).
const DesktopTerminalSizes = (() => {
  const sizes = {
    // session id -> {columns, rows} last sent
    sentTerminalSizes: new Map(),
    syncSizeTimer: null,
    syncSizeBurstTimer: null,
    // a size sync is queued or under way
    sizeSyncing: false,
  };

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   layOutPanes(): lays the panes out for the frame's size, unless a press or a drag holds them
  //   resized(id): the session was sent its terminal's new size
  let later = { layOutPanes: () => {}, resized: () => {} };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { sentTerminalSizes: sizes.sentTerminalSizes };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // No pane is laid out: no size was sent for any.
  function forgetSentSizes() {
    sizes.sentTerminalSizes.clear();
  }

  // Whether a size sync is queued or under way.
  function syncing() {
    return sizes.sizeSyncing;
  }

  function syncVisibleTerminalSizes() {
    // Laid out for the frame's size before they are measured: a frame shown again after the sign-in
    // may still hold panes of another size, which the session would take for a moment.
    later.layOutPanes();
    const present = new Set();
    for (const terminal of DesktopFrame.gridEl.querySelectorAll(".terminal")) {
      const id = terminal.dataset.focus;
      present.add(id);
      const size = DesktopTerminalFit.fitTerminalRows(terminal);
      if (!size) continue;
      const sent = sizes.sentTerminalSizes.get(id);
      if (sent && sent.columns === size.columns && sent.rows === size.rows) continue;
      if (DesktopFrame.send({ type: "resize", session_id: id, columns: size.columns, rows: size.rows })) {
        sizes.sentTerminalSizes.set(id, { columns: size.columns, rows: size.rows });
        later.resized(id);
      }
    }
    for (const id of [...sizes.sentTerminalSizes.keys()]) {
      if (!present.has(id)) sizes.sentTerminalSizes.delete(id);
    }
  }

  function queueTerminalSizeSync(delay = 0) {
    clearTimeout(sizes.syncSizeTimer);
    clearTimeout(sizes.syncSizeBurstTimer);
    sizes.sizeSyncing = true;
    sizes.syncSizeTimer = setTimeout(() => {
      requestAnimationFrame(() => {
        syncVisibleTerminalSizes();
        sizes.syncSizeBurstTimer = setTimeout(() => {
          syncVisibleTerminalSizes();
          sizes.syncSizeBurstTimer = setTimeout(() => {
            syncVisibleTerminalSizes();
            sizes.sizeSyncing = false;
          }, 220);
        }, 80);
      });
    }, delay);
  }

  return {
    wire, sessionRecords, forgetGoneSessions, forgetSentSizes, syncing, syncVisibleTerminalSizes, queueTerminalSizeSync,
  };
})();
