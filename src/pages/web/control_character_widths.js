// How wide the control page's terminal font draws a character, in em, measured once per character on a
// hidden line in that font.
const ControlCharacterWidths = (() => {
  // text -> its width in em
  const widths = new Map();
  let probe = null;

  function advance(text) {
    let width = widths.get(text);
    if (width !== undefined) return width;
    if (probe === null) {
      const line = document.createElement("div");
      line.className = "terminal";
      line.setAttribute("aria-hidden", "true");
      line.style.cssText = "position:absolute;left:-9999px;top:0;visibility:hidden;padding:0;height:auto";
      probe = document.createElement("span");
      probe.style.whiteSpace = "pre";
      line.append(probe);
      document.body.append(line);
    }
    probe.textContent = text;
    const size = parseFloat(getComputedStyle(probe).fontSize);
    width = size > 0 ? probe.getBoundingClientRect().width / size : 0;
    widths.set(text, width);
    return width;
  }

  return { advance };
})();
