// The desktop terminals' key map, built on the one both pages share (terminal_key_map.js): the same
// keys, and the editing and paging keys a desktop keyboard has.
const DesktopKeys = (() => {
  const TERMINAL_VIEWPORT_SEQUENCES = {
    PageUp: "\x1b[5~",
    PageDown: "\x1b[6~",
    Home: "\x1b[H",
    End: "\x1b[F",
  };
  const TERMINAL_KEY_SEQUENCES = { ...TerminalKeyMap.KEY_SEQUENCES, Delete: "\x1b[3~", ...TERMINAL_VIEWPORT_SEQUENCES };

  // The bytes of a key of the map (named by its key, or Enter by its code), or undefined.
  function terminalControlInput(event) {
    if (event.code === "Enter" || event.code === "NumpadEnter") return "\r";
    return Object.hasOwn(TERMINAL_KEY_SEQUENCES, event.key) ? TERMINAL_KEY_SEQUENCES[event.key] : undefined;
  }

  // Ctrl (without Alt or Meta) and a single letter, as its control character; undefined otherwise.
  function terminalControlCharacter(event) {
    if (!event.ctrlKey || event.altKey || event.metaKey) return undefined;
    return TerminalKeyMap.controlCharacter(event.key);
  }

  return {
    TERMINAL_VIEWPORT_SEQUENCES, terminalControlInput, terminalControlCharacter,
  };
})();
