// The row of keys a phone's keyboard lacks, shown above it. Each sends its bytes by the key map both
// pages share (terminal_key_map.js); Ctrl is held for the next key, of the row or of the keyboard.
const ControlKeyRow = (() => {
  const ROW_KEYS = [
    { name: "escape", label: "Esc", key: "Escape" },
    { name: "tab", label: "Tab", key: "Tab" },
    { name: "backtab", label: "⇧Tab", key: "Tab", shiftKey: true },
    { name: "ctrl", label: "Ctrl", holds: true },
    { name: "pageup", label: "PgUp", key: "PageUp" },
    { name: "pagedown", label: "PgDn", key: "PageDown" },
    { name: "left", label: "←", key: "ArrowLeft" },
    { name: "up", label: "↑", key: "ArrowUp" },
    { name: "down", label: "↓", key: "ArrowDown" },
    { name: "right", label: "→", key: "ArrowRight" },
  ];

  function rowHtml() {
    return ROW_KEYS.map(({ name, label, holds }) => '<button type="button" tabindex="-1" data-row-key="' + name + '"' +
      (holds ? ' aria-pressed="false"' : "") + ">" + label + "</button>").join("");
  }

  // Whether the row key named so holds a modifier for the next key rather than sending bytes.
  function holdsModifier(name) {
    return ROW_KEYS.some((rowKey) => rowKey.name === name && rowKey.holds === true);
  }

  // The bytes of the row key named so, with Ctrl when it is held; `modes` as TerminalKeyMap.keyBytes.
  function rowKeyBytes(name, { ctrl = false } = {}, modes = undefined) {
    const rowKey = ROW_KEYS.find((candidate) => candidate.name === name);
    if (!rowKey || rowKey.holds) return undefined;
    return TerminalKeyMap.keyBytes({ key: rowKey.key, shiftKey: rowKey.shiftKey === true, ctrlKey: ctrl }, modes);
  }

  // A key press of the keyboard as if Ctrl were held with it.
  function withCtrl(event) {
    return {
      key: event.key, code: event.code, shiftKey: event.shiftKey, altKey: event.altKey, ctrlKey: true,
      metaKey: event.metaKey, isComposing: event.isComposing,
      getModifierState: (name) => typeof event.getModifierState === "function" && event.getModifierState(name),
    };
  }

  // Text a phone's keyboard typed while Ctrl is held: one character with Ctrl, as a key press would
  // send it; undefined when that means nothing (the text then goes as typed).
  function typedWithCtrl(text, modes = undefined) {
    const characters = [...String(text)];
    if (characters.length !== 1) return undefined;
    return TerminalKeyMap.keyBytes({ key: characters[0], ctrlKey: true }, modes);
  }

  return {
    rowHtml, holdsModifier, rowKeyBytes, withCtrl, typedWithCtrl,
  };
})();
