// The desktop terminals' keys, by the map both pages share (terminal_key_map.js) and the modes of the
// session's last snapshot.
const DesktopKeys = (() => {
  // The bytes of a key press for the program of the session whose last snapshot is `snapshot`, or
  // undefined. Enter is known by its code too: an input method may name the key otherwise.
  function terminalKeyBytes(event, snapshot) {
    const enterCode = event.code === "Enter" || event.code === "NumpadEnter";
    if (enterCode && event.key !== "Enter" && !event.isComposing) return "\r";
    return TerminalKeyMap.keyBytes(event, TerminalKeyMap.snapshotModes(snapshot));
  }

  // A paging key (PageUp, PageDown, Home, End) that the view does not take, for the program.
  function viewportKeyBytes(key, snapshot) {
    return TerminalKeyMap.keyBytes({ key }, TerminalKeyMap.snapshotModes(snapshot));
  }

  return {
    terminalKeyBytes, viewportKeyBytes,
  };
})();
