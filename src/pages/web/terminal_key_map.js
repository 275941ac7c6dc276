// Key presses as xterm sends them (sessions run as xterm-256color): the bytes of the keys a text area
// does not type, by the modes the program set. `modes` is {applicationCursorKeys, applicationKeypad}
// (viewModes).
const TerminalKeyMap = (() => {
  const ESC = "\x1b";
  const CSI = "\x1b[";
  const SS3 = "\x1bO";

  // Sent as CSI or SS3 and a letter: SS3 for these in application cursor mode. Clear is the keypad's 5
  // with NumLock off.
  const CURSOR_KEYS = {
    ArrowUp: "A", ArrowDown: "B", ArrowRight: "C", ArrowLeft: "D", Home: "H", End: "F", Clear: "E",
  };
  // SS3 and a letter unmodified, whatever the mode.
  const SS3_KEYS = { F1: "P", F2: "Q", F3: "R", F4: "S" };
  // CSI, a number and a tilde.
  const TILDE_KEYS = {
    Insert: 2, Delete: 3, PageUp: 5, PageDown: 6,
    F5: 15, F6: 17, F7: 18, F8: 19, F9: 20, F10: 21, F11: 23, F12: 24,
  };
  // One byte each; Alt puts Escape before it. Backspace is the erase character of a Linux pty (DEL).
  const BYTE_KEYS = { Enter: "\r", Tab: "\t", Backspace: "\x7f", Escape: ESC };
  // The keypad's own letters in application keypad mode, for the keys NumLock leaves alone or has off.
  const KEYPAD_SS3 = {
    NumpadEnter: "M", NumpadMultiply: "j", NumpadAdd: "k", NumpadComma: "l", NumpadSubtract: "m",
    NumpadDivide: "o", NumpadEqual: "X",
  };
  // Ctrl with a key below @ that xterm maps to a control character; Ctrl with the others below @ sends
  // the key itself, and with @ to ~ the key's low five bits.
  const CONTROL_SYMBOLS = {
    " ": "\x00", 2: "\x00", 3: "\x1b", 4: "\x1c", 5: "\x1d", 6: "\x1e", 7: "\x1f", "/": "\x1f", 8: "\x7f", "?": "\x7f",
  };

  // The modes of a session's last view.
  function viewModes(view) {
    return {
      applicationCursorKeys: Boolean(view && view.application_cursor_keys === true),
      applicationKeypad: Boolean(view && view.application_keypad === true),
    };
  }

  // Ctrl with a key, as xterm sends it without modifyOtherKeys; undefined for a key that is no ASCII
  // character. The key itself is tested, not its upper case: "ß" upper-cases to "SS" and "ı" to "I",
  // which would send XOFF and Tab.
  function controlCharacter(key) {
    if (typeof key !== "string" || !/^[\x20-\x7e]$/.test(key)) return undefined;
    const code = key.charCodeAt(0);
    if (code >= 0x40) return String.fromCharCode(code & 0x1f);
    return Object.hasOwn(CONTROL_SYMBOLS, key) ? CONTROL_SYMBOLS[key] : key;
  }

  // xterm's modifier parameter: 1, plus 1 for Shift, 2 for Alt, 4 for Ctrl.
  function modifierParameter(event) {
    return 1 + (event.shiftKey ? 1 : 0) + (event.altKey ? 2 : 0) + (event.ctrlKey ? 4 : 0);
  }

  function hasModifierState(event, name) {
    return typeof event.getModifierState === "function" && event.getModifierState(name);
  }

  // SS3, xterm's modifier parameter with a modifier, and the key's letter.
  function keypadBytes(event, modes) {
    const code = typeof event.code === "string" ? event.code : "";
    if (!modes.applicationKeypad || !Object.hasOwn(KEYPAD_SS3, code)) return undefined;
    // With NumLock on (or not known) the keypad types what it shows, as in xterm.
    const numLock = typeof event.getModifierState !== "function" || event.getModifierState("NumLock");
    if (numLock) return undefined;
    const modifier = modifierParameter(event);
    return SS3 + (modifier > 1 ? modifier : "") + KEYPAD_SS3[code];
  }

  function namedKeyBytes(event, modes) {
    const { key } = event;
    const modifier = modifierParameter(event);
    if (Object.hasOwn(CURSOR_KEYS, key)) {
      if (modifier > 1) return CSI + "1;" + modifier + CURSOR_KEYS[key];
      return (modes.applicationCursorKeys ? SS3 : CSI) + CURSOR_KEYS[key];
    }
    if (Object.hasOwn(SS3_KEYS, key)) return modifier > 1 ? CSI + "1;" + modifier + SS3_KEYS[key] : SS3 + SS3_KEYS[key];
    if (Object.hasOwn(TILDE_KEYS, key)) return CSI + TILDE_KEYS[key] + (modifier > 1 ? ";" + modifier : "") + "~";
    if (key === "Tab" && event.shiftKey) return (event.altKey ? ESC : "") + CSI + "Z";
    if (Object.hasOwn(BYTE_KEYS, key)) {
      const byte = key === "Backspace" && event.ctrlKey ? "\b" : BYTE_KEYS[key];
      return (event.altKey ? ESC : "") + byte;
    }
    return undefined;
  }

  // The bytes a key press sends to the terminal, or undefined when the key is left to the text area
  // (text typed there arrives as input events) or to the page (Meta, AltGr), or means nothing to a
  // terminal.
  function keyBytes(event, modes = viewModes(null)) {
    // Keys that confirm an input method's composition belong to it.
    if (event.isComposing || event.metaKey || typeof event.key !== "string") return undefined;
    const keypad = keypadBytes(event, modes);
    if (keypad !== undefined) return keypad;
    const named = namedKeyBytes(event, modes);
    if (named !== undefined) return named;
    // One character: typed text, unless Ctrl or Alt is held with it (AltGr types a character too).
    if ([...event.key].length !== 1 || hasModifierState(event, "AltGraph")) return undefined;
    if (event.ctrlKey) {
      const control = controlCharacter(event.key);
      return control === undefined ? undefined : (event.altKey ? ESC : "") + control;
    }
    return event.altKey ? ESC + event.key : undefined;
  }

  return {
    viewModes, controlCharacter, keyBytes,
  };
})();
