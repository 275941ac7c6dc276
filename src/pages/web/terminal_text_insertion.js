// Text that a page's input takes in as one insertion, as the program gets it. Several lines that
// arrive at once (dropped text, an input method's commit, an insertion that came with no paste event)
// go as a paste: typed, a shell would run each line before the user saw them.
const TerminalTextInsertion = (() => {
  // The insertions that carry text; a line break typed alone is the Enter key's (insertParagraph).
  const TEXT_INSERTIONS = new Set([
    "insertText", "insertReplacementText", "insertFromDrop", "insertFromYank", "insertFromPaste",
    "insertFromPasteAsQuotation",
  ]);
  const PASTE_INSERTIONS = new Set(["insertFromPaste", "insertFromPasteAsQuotation"]);

  // Whether text that arrives in one piece goes as a paste: when it holds a line break.
  function sentAsPaste(text) {
    return /[\r\n]/.test(String(text ?? ""));
  }

  // {text, paste} for a `beforeinput` event ({inputType, data, dataTransfer}) that inserts text; null for
  // any other, and for one whose text is not known yet.
  function insertedText(event) {
    if (!TEXT_INSERTIONS.has(event.inputType)) return null;
    const text = event.data || (event.dataTransfer && event.dataTransfer.getData("text/plain")) || "";
    if (!text) return null;
    return { text, paste: PASTE_INSERTIONS.has(event.inputType) || sentAsPaste(text) };
  }

  return {
    sentAsPaste, insertedText,
  };
})();
