// Keys a text area does not type, as the bytes a terminal expects for them.
const TerminalKeyMap = (() => {
  const KEY_SEQUENCES = {
    Enter: "\r",
    Tab: "\t",
    Backspace: "\b",
    Escape: "\x1b",
    ArrowUp: "\x1b[A",
    ArrowDown: "\x1b[B",
    ArrowRight: "\x1b[C",
    ArrowLeft: "\x1b[D",
  };

  // Ctrl with a single letter A to Z, of either case, as its control character (0x01 to 0x1A); undefined
  // for any other key. The key itself is tested, not its upper case: "ß" upper-cases to "SS" and "ı" to
  // "I", which would send XOFF and Tab.
  function controlCharacter(key) {
    if (typeof key !== "string" || !/^[A-Za-z]$/.test(key)) return undefined;
    return String.fromCharCode(key.toUpperCase().charCodeAt(0) - 64);
  }

  // The bytes a key press sends to the terminal, or undefined when the key is left to the text area
  // (text typed there arrives as input events) or means nothing to a terminal.
  function keyBytes(event) {
    // Keys that confirm an input method's composition belong to it.
    if (event.isComposing) return undefined;
    if (event.ctrlKey && event.key.length === 1) return controlCharacter(event.key);
    return KEY_SEQUENCES[event.key];
  }

  return {
    KEY_SEQUENCES, controlCharacter, keyBytes,
  };
})();
