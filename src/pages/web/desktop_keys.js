// The desktop terminals' keys: what the page does with a key press in a pane, and the bytes by the map
// both pages share (terminal_key_map.js) and the modes of the session's last snapshot.
const DesktopKeys = (() => {
  const PAGING_KEYS = ["PageUp", "PageDown", "Home", "End"];

  // The bytes of a key press for the program of the session whose last snapshot is `snapshot`, or
  // undefined. Enter is known by its code too: an input method may name the key otherwise.
  function terminalKeyBytes(event, snapshot) {
    const enterCode = event.code === "Enter" || event.code === "NumpadEnter";
    if (enterCode && event.key !== "Enter" && !event.isComposing) return "\r";
    return TerminalKeyMap.keyBytes(event, TerminalKeyMap.snapshotModes(snapshot));
  }

  // A key (a paging key, an arrow) that the page sends for the view of a program, unmodified.
  function viewportKeyBytes(key, snapshot) {
    return TerminalKeyMap.keyBytes({ key }, TerminalKeyMap.snapshotModes(snapshot));
  }

  // Whether the session's program pages its own view: a full-screen program, one that turned on
  // application cursor keys or mouse reports (less -X, git log), an agent. A shell at its prompt would
  // only recall its history onto the command line.
  function programPagesItself(snapshot) {
    if (!snapshot) return false;
    return snapshot.alternate_screen === true || snapshot.application_cursor_keys === true ||
      DesktopMouseReportBytes.snapshotMouseModes(snapshot).reports !== 0 ||
      (Boolean(snapshot.target) && snapshot.target !== "shell");
  }

  // Whether a paging key moves the page's view rather than reaching the program: always over a shell's
  // prompt and the saved transcript; with Shift, PageUp and PageDown over any program, as in xterm.
  function viewTakes(event, { snapshot, transcriptShown }) {
    if (event.altKey || event.ctrlKey || event.metaKey || !PAGING_KEYS.includes(event.key)) return false;
    if (transcriptShown || !programPagesItself(snapshot)) return true;
    return event.shiftKey && (event.key === "PageUp" || event.key === "PageDown");
  }

  // What the page does with a key press in a terminal pane, or null for a key it leaves to the browser
  // (a paste, text typed into the sink, a key that means nothing to a terminal):
  //   {view: true}: a paging key that moves the page's view
  //   {selectAll: true}, {copy: true}: the page's own
  //   {bytes}: sent to the program at once
  // `context`: {snapshot, inSink (the sink has the keys; its text arrives as input events), selecting
  // (text is selected in a terminal), transcriptShown}.
  function keyAction(event, context) {
    if (event.isComposing || typeof event.key !== "string") return null;
    if (viewTakes(event, context)) return { view: true };
    const command = event.ctrlKey || event.metaKey;
    if (!context.inSink && [...event.key].length === 1 && !command && !event.altKey) return { bytes: event.key };
    const letter = event.key.length === 1 ? event.key.toLowerCase() : "";
    if (command && letter === "a" && !context.inSink) return { selectAll: true };
    if (command && letter === "c" && context.selecting) return { copy: true };
    if ((command && letter === "v") || (event.shiftKey && event.key === "Insert")) return null;
    const bytes = terminalKeyBytes(event, context.snapshot);
    return bytes === undefined ? null : { bytes };
  }

  return {
    terminalKeyBytes, viewportKeyBytes, programPagesItself, keyAction,
  };
})();
