// The wheel and the paging keys for a program that pages its own view: sent to it as keys, without
// moving the page's view. The wheel over a full-screen program sends the arrows, three a notch, as
// xterm's alternate scroll does.
const DesktopProgramScroll = (() => {
  const WHEEL_NOTCH_PX = 100;
  const WHEEL_NOTCH_LINES = 3;
  const ARROWS_PER_NOTCH = 3;

  const programScroll = {
    // session id -> key -> when it last reached the program; by session, as every record here
    lastProgramScrollInputAt: new Map(),
    // session id -> the part of a wheel notch turned over a full-screen program and not yet sent
    wheelTurn: new Map(),
  };

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   sendInput(id, data, {keepView}): sends bytes to the session's program
  let later = { sendInput: () => {} };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { ...programScroll };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // Sent without moving the view, at once: what changes is the program's own. At most once per
  // `throttleMs` for the same key.
  function sendTerminalViewportKey(id, key, throttleMs = 0) {
    const stored = DesktopTerminalRecords.viewOf(id);
    if (!DesktopKeys.programPagesItself(stored)) return;
    if (throttleMs > 0) {
      if (!programScroll.lastProgramScrollInputAt.has(id)) programScroll.lastProgramScrollInputAt.set(id, new Map());
      const sentAt = programScroll.lastProgramScrollInputAt.get(id);
      const now = Date.now();
      if (now - (sentAt.get(key) ?? -Infinity) < throttleMs) return;
      sentAt.set(key, now);
    }
    later.sendInput(id, DesktopKeys.viewportKeyBytes(key, stored), { keepView: true });
  }

  // The wheel over a full-screen program that asked for no mouse reports; a turn smaller than a notch is
  // kept for the next.
  function sendWheelArrows(id, event) {
    const notch = event.deltaMode === 1 ? WHEEL_NOTCH_LINES : event.deltaMode === 2 ? 1 : WHEEL_NOTCH_PX;
    const previous = programScroll.wheelTurn.get(id) || 0;
    const turn = (Math.sign(previous) === Math.sign(event.deltaY) ? previous : 0) + event.deltaY / notch;
    const notches = Math.trunc(turn);
    programScroll.wheelTurn.set(id, turn - notches);
    if (notches === 0) return;
    const arrow = DesktopKeys.viewportKeyBytes(notches < 0 ? "ArrowUp" : "ArrowDown", DesktopTerminalRecords.viewOf(id));
    later.sendInput(id, arrow.repeat(Math.abs(notches) * ARROWS_PER_NOTCH), { keepView: true });
  }

  return { wire, sessionRecords, forgetGoneSessions, sendTerminalViewportKey, sendWheelArrows };
})();
