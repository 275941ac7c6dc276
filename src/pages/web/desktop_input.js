// Keyboard and selection for the desktop terminals. Keys reach the active session through the hidden
// sink; dialog fields keep what is typed into them. Copy, paste and the menu are DesktopClipboard's.
const DesktopInput = (() => {
  const { sink } = DesktopFrame;

  // The input's own state: the watches due once typing pauses, the press under way and the selection it
  // holds.
  const input = {
    inputWatchTimers: new Map(),
    // a selection in a terminal holds its drawing until it is let go
    terminalSelectionLocked: false,
    lastTerminalSelectionText: "",
    terminalPointerSessionId: null,
    terminalPointerSelecting: false,
    terminalPointerStartX: 0,
    terminalPointerStartY: 0,
    pressFocusedSessionId: null,
  };

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   watchTerminal(id, {tail, unlessWatched}): watches the session's lines
  //   focusSession(id, {focusInput, sendFocus}): makes the session the active one
  //   drawDeferredTerminals(): draws what a selection held back, once it is let go
  //   copyText(text), pasteClipboard(id): the clipboard's
  //   closeContextMenu(), closeContextMenuOnEscape(): closes the menu (the latter: true when it was open)
  let later = {
    watchTerminal: () => {}, focusSession: () => {}, drawDeferredTerminals: () => {}, copyText: () => {},
    pasteClipboard: () => {}, closeContextMenu: () => {}, closeContextMenuOnEscape: () => false,
  };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { inputWatchTimers: input.inputWatchTimers };
  }

  function forgetGoneSessions(present) {
    for (const [id, timer] of input.inputWatchTimers) {
      if (!present.has(id)) clearTimeout(timer);
    }
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  // The session whose terminal the pointer is pressed in, or null.
  function pressedSessionId() {
    return input.terminalPointerSessionId;
  }

  // Whether the press under way drags a selection.
  function dragSelecting() {
    return input.terminalPointerSelecting;
  }

  // A primary press lets go of the text the context menu would copy.
  function forgetLastSelectionText() {
    input.lastTerminalSelectionText = "";
  }

  // The text the context menu copies: the selection's, else the one last held.
  function selectionTextToCopy() {
    return currentTerminalSelectionText() || input.lastTerminalSelectionText;
  }

  const DRAG_SELECT_PX = 3;
  const INPUT_WATCH_DEBOUNCE_MS = 180;

  function focusSink() {
    sink.value = "";
    sink.focus({ preventScroll: true });
  }

  // `paste` marks pasted text, which the gateway puts between the paste's marks for a program that
  // asked for bracketed paste; typed keys go unmarked. `keepView` leaves the reader where they are, for
  // the paging keys that reach a program's own view.
  function sendInput(id, data, { paste = false, keepView = false } = {}) {
    if (!id || !data) return;
    if (!keepView) {
      letGoOfTerminalSelection();
      DesktopShownTranscript.closeSessionHistory(id);
      DesktopReaderPlace.followTerminalBottom(id);
    }
    DesktopActivePane.noteTyped();
    const message = { type: "input", session_id: id, data };
    if (paste) message.paste = true;
    if (DesktopFrame.send(message)) DesktopEndedSessions.noteInputToEndedSession(id);
    // A reader the key brought to the newest lines is watched there once typing pauses; the echo of
    // lines watched already is pushed without asking.
    clearTimeout(input.inputWatchTimers.get(id));
    input.inputWatchTimers.set(id, setTimeout(() => {
      input.inputWatchTimers.delete(id);
      later.watchTerminal(id, { tail: !keepView, unlessWatched: true });
    }, INPUT_WATCH_DEBOUNCE_MS));
  }

  // A field of a dialog or of the sign-in screen: what is typed or pasted there stays there.
  function isEditableField(target) {
    if (!target || target === sink || !(target instanceof Element)) return false;
    return target.matches("input, textarea, select, [contenteditable=''], [contenteditable='true']");
  }

  // A focused button, chip or link of a dialog or the title bar: Enter and Space press it there, and no
  // key reaches the session behind it.
  function isPressableControl(target) {
    return target instanceof Element && target.matches("button, a[href], summary, [role='button'], [role='link']");
  }

  // The document's selection when it has an end in a terminal, else null.
  function terminalSelection() {
    const selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
    const inTerminal = (node) => Boolean(node && (node.nodeType === 1 ? node : node.parentElement)?.closest(".terminal"));
    return inTerminal(selection.anchorNode) || inTerminal(selection.focusNode) ? selection : null;
  }

  // The text of the selection in a terminal as copied: the whole of the held one, drawn or not, else
  // the document's selection in a terminal (the whole terminal, one dragged on into another).
  function currentTerminalSelectionText() {
    DesktopHeldSelection.follow();
    const selection = terminalSelection();
    const text = DesktopHeldSelection.text() ||
      (selection ? TerminalSelectionText.selectedTerminalText(selection, ".terminal-row") : "");
    return text.trim() ? text : "";
  }

  // Whether a terminal holds a selection, drawn or scrolled away: Ctrl+C copies it rather than reaching
  // the program, however output has moved its lines by the time the key lands.
  function terminalSelectionHeld() {
    return Boolean(currentTerminalSelectionText());
  }

  // What is typed or pasted for the program lets go of a selection in a terminal, as in a terminal: the
  // lines the selection held back are drawn, with what was sent.
  function letGoOfTerminalSelection() {
    const selection = terminalSelection();
    if (!DesktopHeldSelection.letGo() && !selection) return;
    if (selection) selection.removeAllRanges();
    updateSelectionHold();
  }

  // A press on a terminal's scroll bar moves the view and leaves the selection.
  function onScrollBar(terminal, event) {
    const box = terminal.getBoundingClientRect();
    return event.clientX >= box.left + terminal.clientLeft + terminal.clientWidth;
  }

  // A plain press in a pane lets go of the selection, as a click in xterm does; one with Shift extends it.
  // The hold follows once the press ends: the panes are not laid out anew under it.
  function letGoOnPress(event) {
    const terminal = event.target.closest && event.target.closest(".terminal");
    if (event.button !== 0 || event.shiftKey || (terminal && onScrollBar(terminal, event))) return;
    DesktopHeldSelection.letGo();
  }

  function selectActiveTerminal() {
    const terminal = DesktopTerminalRecords.terminalElement(DesktopActivePane.activeSessionId());
    if (!terminal) return false;
    const range = document.createRange();
    range.selectNodeContents(terminal);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    input.terminalSelectionLocked = true;
    return true;
  }

  function handleDocumentKeydown(event) {
    if (event.key === "Escape" && (DesktopDialogEscape.closeDialogOnEscape() || later.closeContextMenuOnEscape())) return;
    // An open dialog or menu (the sign-in screen too) holds the keyboard, wherever the focus is.
    if (DesktopDialogFocus.keysHeld()) return;
    // Paging keys typed in a dialog field move the field's caret, not the terminal.
    if (isEditableField(event.target) || isPressableControl(event.target) || event.target === sink) return;
    handleTerminalKey(event, { inSink: false });
  }

  function handleSinkKeydown(event) {
    if (DesktopDialogFocus.keysHeld()) return;
    handleTerminalKey(event, { inSink: true });
  }

  // A key press for the active pane (DesktopKeys.keyAction): what goes to the program goes at once, in
  // the order typed.
  function handleTerminalKey(event, { inSink }) {
    const id = DesktopActivePane.activeSessionId();
    if (!id) return;
    const action = DesktopKeys.keyAction(event, {
      view: DesktopTerminalRecords.viewOf(id), inSink, selecting: terminalSelectionHeld(),
      transcriptShown: Boolean(DesktopShownTranscript.shownTranscript(id)),
    });
    if (!action) return;
    if (action.view) {
      DesktopScrollKeys.handleTerminalScrollKey(event);
      if (inSink) event.stopPropagation();
    } else if (action.selectAll) {
      if (selectActiveTerminal()) event.preventDefault();
    } else if (action.copy) {
      event.preventDefault();
      // With nothing selected the clipboard keeps what it holds, as in a Linux terminal.
      const text = currentTerminalSelectionText();
      if (text) later.copyText(text);
    } else if (action.paste) {
      event.preventDefault();
      later.pasteClipboard(id);
    } else {
      event.preventDefault();
      sendInput(id, action.bytes);
      // The keys that follow take the sink's way, in the order typed.
      if (!inSink) focusSink();
    }
  }

  function handleSinkBeforeInput(event) {
    if (DesktopDialogFocus.keysHeld()) return;
    const inserted = TerminalTextInsertion.insertedText(event);
    if (inserted) {
      sendInput(DesktopActivePane.insertionSessionId(), inserted.text, { paste: inserted.paste });
    } else if (event.inputType === "insertParagraph" || event.inputType === "insertLineBreak") {
      sendInput(DesktopActivePane.activeSessionId(), "\r");
    } else {
      return;
    }
    event.preventDefault();
    sink.value = "";
  }

  // A press ends when the button is released anywhere; the selection it left decides the hold.
  function endTerminalPress() {
    if (input.terminalPointerSessionId === null && !input.terminalPointerSelecting) return;
    input.terminalPointerSessionId = null;
    input.terminalPointerSelecting = false;
    requestAnimationFrame(() => {
      updateSelectionHold();
      if (!input.terminalSelectionLocked && DesktopActivePane.activeSessionId()) focusSink();
    });
  }

  function updateSelectionHold() {
    const text = currentTerminalSelectionText();
    if (text) input.lastTerminalSelectionText = text;
    const held = Boolean(text);
    const released = input.terminalSelectionLocked && !held;
    input.terminalSelectionLocked = held;
    if (released) later.drawDeferredTerminals();
  }

  function attachTerminalPointerHandlers(terminal, id) {
    terminal.addEventListener("mousedown", (event) => {
      // The right button opens the menu that copies the selection: it must not move the selection first.
      if (event.button === 2) event.preventDefault();
      if (event.button !== 0) return;
      letGoOnPress(event);
      input.terminalPointerSessionId = id;
      input.terminalPointerStartX = event.clientX;
      input.terminalPointerStartY = event.clientY;
      input.terminalPointerSelecting = false;
      input.terminalSelectionLocked = true;
      DesktopActivePane.choose(id);
      input.pressFocusedSessionId = id;
      later.closeContextMenu();
      // The sink takes the keys when the press ends without a selection: focusing a text area now would
      // move the document's selection into it and end the drag selection this press may start.
    });
    terminal.addEventListener("dragstart", (event) => event.preventDefault());
    terminal.addEventListener("click", (event) => {
      event.stopPropagation();
      if (input.terminalPointerSelecting || currentTerminalSelectionText()) return;
      // The press has sent this session's focus already: send it once.
      const pressed = input.pressFocusedSessionId === id;
      input.pressFocusedSessionId = null;
      later.focusSession(id, { focusInput: true, sendFocus: !pressed });
    });
  }


  function attachInputHandlers() {
    document.addEventListener("keydown", handleDocumentKeydown);
    sink.addEventListener("keydown", handleSinkKeydown);
    sink.addEventListener("beforeinput", handleSinkBeforeInput);
    // A press in another pane chooses it before the browser ends the composition: the composed text
    // goes where it began.
    sink.addEventListener("compositionstart", DesktopActivePane.beginComposition);
    sink.addEventListener("compositionend", (event) => {
      const id = DesktopActivePane.endComposition();
      if (event.data && !DesktopDialogFocus.keysHeld()) {
        sendInput(id, event.data, { paste: TerminalTextInsertion.sentAsPaste(event.data) });
      }
      sink.value = "";
    });
    document.addEventListener("mouseup", endTerminalPress);
    document.addEventListener("mousemove", (event) => {
      if (input.terminalPointerSessionId === null || input.terminalPointerSelecting || !(event.buttons & 1)) return;
      if (Math.abs(event.clientX - input.terminalPointerStartX) >= DRAG_SELECT_PX ||
          Math.abs(event.clientY - input.terminalPointerStartY) >= DRAG_SELECT_PX) {
        input.terminalPointerSelecting = true;
        input.terminalSelectionLocked = true;
      }
    });
    document.addEventListener("selectionchange", () => {
      if (input.terminalPointerSessionId === null && !input.terminalPointerSelecting) updateSelectionHold();
    });
  }

  return {
    wire, sessionRecords, forgetGoneSessions, pressedSessionId, dragSelecting,
    forgetLastSelectionText, selectionTextToCopy, focusSink, sendInput, isEditableField, currentTerminalSelectionText,
    letGoOnPress, endTerminalPress, attachTerminalPointerHandlers, attachInputHandlers,
  };
})();
