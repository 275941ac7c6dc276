// The desktop terminals' keys: what the page does with a key press in a pane, and the bytes by the map
// both pages share (terminal_key_map.js) and the modes of the session's last view.
const DesktopKeys = (() => {
  const PAGING_KEYS = ["PageUp", "PageDown", "Home", "End"];

  // The bytes of a key press for the program of the session whose last view is `view`, or
  // undefined. Enter is known by its code too: an input method may name the key otherwise.
  function terminalKeyBytes(event, view) {
    const enterCode = event.code === "Enter" || event.code === "NumpadEnter";
    if (enterCode && event.key !== "Enter" && !event.isComposing) return "\r";
    return TerminalKeyMap.keyBytes(event, TerminalKeyMap.viewModes(view));
  }

  // A key (a paging key, an arrow) that the page sends for the view of a program, unmodified.
  function viewportKeyBytes(key, view) {
    return TerminalKeyMap.keyBytes({ key }, TerminalKeyMap.viewModes(view));
  }

  // Whether the session's program pages its own view: a full-screen program, one that asked for mouse
  // reports, one that turned on application cursor keys (less -X, git log), an agent. A shell at its
  // prompt, which the gateway tells by who has the terminal and never by its modes (zsh's line editor
  // turns on application cursor keys), would only recall its history onto the command line.
  function programPagesItself(view) {
    if (!view) return false;
    if (view.alternate_screen === true || DesktopMouseReportBytes.viewMouseModes(view).reports !== 0) return true;
    if (view.at_shell_prompt === true) return false;
    return view.application_cursor_keys === true || (Boolean(view.target) && view.target !== "shell");
  }

  // Whether a paging key moves the page's view rather than reaching the program: the saved transcript
  // takes them all. PageUp and PageDown move it over a shell's prompt, and with Shift over any program,
  // as in xterm; Home and End are the line editor's or the program's, and with Shift move the view to
  // the ends of the history but on the alternate screen, which has none.
  function viewTakes(event, { view, transcriptShown }) {
    if (event.altKey || event.ctrlKey || event.metaKey || !PAGING_KEYS.includes(event.key)) return false;
    if (transcriptShown) return true;
    if (event.key === "Home" || event.key === "End") {
      return event.shiftKey && !(view && view.alternate_screen === true);
    }
    return event.shiftKey || !programPagesItself(view);
  }

  // What the page does with a key press in a terminal pane, or null for a key it leaves to the browser
  // (a paste, text typed into the sink, a key that means nothing to a terminal):
  //   {view: true}: a paging key that moves the page's view
  //   {selectAll: true}, {copy: true}, {paste: true}: the page's own
  //   {bytes}: sent to the program at once
  // `context`: {view, inSink (the sink has the keys; its text arrives as input events), selecting
  // (a terminal holds a selection, wherever its lines are), transcriptShown}. Ctrl+C copies while a
  // selection is held and is the program's otherwise; Ctrl+Shift+C always copies and Ctrl+Shift+V
  // pastes, as in Linux terminals.
  function keyAction(event, context) {
    if (event.isComposing || typeof event.key !== "string") return null;
    if (viewTakes(event, context)) return { view: true };
    const command = event.ctrlKey || event.metaKey;
    if (!context.inSink && [...event.key].length === 1 && !command && !event.altKey) return { bytes: event.key };
    const letter = event.key.length === 1 ? event.key.toLowerCase() : "";
    if (command && letter === "a" && !context.inSink) return { selectAll: true };
    if (command && letter === "c" && (context.selecting || (event.ctrlKey && event.shiftKey))) return { copy: true };
    if (event.ctrlKey && event.shiftKey && letter === "v") return { paste: true };
    if ((command && letter === "v") || (event.shiftKey && event.key === "Insert")) return null;
    const bytes = terminalKeyBytes(event, context.view);
    return bytes === undefined ? null : { bytes };
  }

  return {
    terminalKeyBytes, viewportKeyBytes, programPagesItself, keyAction,
  };
})();
