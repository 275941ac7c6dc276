// Keys a text area does not type, as the bytes a terminal expects for them.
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

// The bytes a key press sends to the terminal, or undefined when the key is left to the text area
// (text typed there arrives as input events) or means nothing to a terminal.
function keyBytes(event) {
  // Keys that confirm an input method's composition belong to it.
  if (event.isComposing) return undefined;
  if (event.ctrlKey && event.key.length === 1) {
    const upper = event.key.toUpperCase();
    return upper >= "A" && upper <= "Z" ? String.fromCharCode(upper.charCodeAt(0) - 64) : undefined;
  }
  return KEY_SEQUENCES[event.key];
}
