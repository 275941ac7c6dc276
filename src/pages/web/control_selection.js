// Text selected with the mouse in a story's terminal, copied as the program printed it: rows the screen
// wrapped are joined, and the blanks this page draws as no-break spaces are spaces again.
const ControlSelection = (() => {
  // The text selected in a terminal with the mouse, or "".
  function selectedText() {
    const selection = window.getSelection();
    if (!selection || selection.isCollapsed || !selection.anchorNode) return "";
    const anchor = selection.anchorNode;
    const anchorElement = anchor.nodeType === Node.ELEMENT_NODE ? anchor : anchor.parentElement;
    return anchorElement && anchorElement.closest(".terminal") ? selection.toString() : "";
  }

  function attachHandlers() {
    document.addEventListener("copy", (event) => {
      const selection = window.getSelection();
      const anchor = selection && selection.anchorNode;
      const anchorElement = anchor && (anchor.nodeType === Node.ELEMENT_NODE ? anchor : anchor.parentElement);
      if (!anchorElement || !anchorElement.closest(".terminal") || !event.clipboardData) return;
      const text = TerminalSelectionText.selectedTerminalText(selection, ".line").replace(/\u00a0/g, " ");
      event.clipboardData.setData("text/plain", text);
      event.preventDefault();
    });
  }

  return {
    selectedText, attachHandlers,
  };
})();
