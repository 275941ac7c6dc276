// What is typed, pasted or composed on the phone, and the key row's presses, sent to the session whose
// story has the keys. The keys reach the page through the hidden sink, which keeps the phone's keyboard
// open.
const ControlInput = (() => {
  const { sink, keyRowEl } = ControlFrame;

  const input = {
    // Ctrl of the key row, held for the next key
    ctrlHeld: false,
    // an input method's composition: its text goes to the story it began in
    composing: TerminalComposition.composition(),
  };

  // A paste is marked as one: the gateway puts it between the paste's marks for a program that asked
  // for bracketed paste, so a shell takes pasted lines as text instead of running each.
  // `to`: the session, the story shown unless the text was composed in another.
  function sendData(data, { paste = false, to = ControlStories.activeSessionId() } = {}) {
    if (!to || !data) return;
    const message = { type: "input", session_id: to, data };
    if (paste) message.paste = true;
    if (TerminalConnection.send(message)) ControlNotices.inputSent(to);
    // What the user typed or pasted is lost: the story says so.
    else if (ControlNotices.inputDropped(to)) ControlStories.render();
  }

  // A session composed text may still go to: one still in the workspace.
  const present = (id) => (ControlFrame.windows().some((entry) => entry.session_id === id) ? id : null);

  function emptySinkSoon() {
    setTimeout(() => { sink.value = ""; }, 0);
  }

  // Ctrl+C over a selection copies it and Ctrl+V pastes, as in a desktop terminal: neither sends a
  // control character. Gives whether the key was one of them.
  function copyOrPasteKey(event) {
    const command = (event.ctrlKey || event.metaKey) && !event.altKey;
    const letter = event.key.length === 1 ? event.key.toLowerCase() : "";
    if (command && letter === "c" && ControlSelection.selectedText()) return true;
    return command && letter === "v";
  }

  // The key modes the active session's program set, as its last view tells.
  function activeKeyModes() {
    const active = ControlStories.activeSessionId();
    return TerminalKeyMap.viewModes(active ? ControlTerminalRecords.viewOf(active) : null);
  }

  function holdCtrl(held) {
    input.ctrlHeld = held;
    const button = keyRowEl.querySelector("[aria-pressed]");
    if (button) button.setAttribute("aria-pressed", held ? "true" : "false");
  }

  // A press of the row keeps the focus in the sink, so the phone's keyboard stays open.
  function pressRowKey(event) {
    const button = event.target instanceof Element ? event.target.closest("[data-row-key]") : null;
    if (!button) return;
    event.preventDefault();
    ControlFrame.focusInput();
    const name = button.dataset.rowKey;
    if (ControlKeyRow.holdsModifier(name)) {
      holdCtrl(!input.ctrlHeld);
      return;
    }
    const bytes = ControlKeyRow.rowKeyBytes(name, { ctrl: input.ctrlHeld }, activeKeyModes());
    holdCtrl(false);
    sendData(bytes);
  }

  function sendKey(event) {
    if (copyOrPasteKey(event)) return;
    const bytes = TerminalKeyMap.keyBytes(input.ctrlHeld ? ControlKeyRow.withCtrl(event) : event, activeKeyModes());
    if (bytes === undefined) return;
    holdCtrl(false);
    sendData(bytes);
    event.preventDefault();
  }

  // A press in a terminal (a mouse selection) leaves the sink: the keys that follow still reach the
  // session, and let go of the selection as they would in a terminal.
  function sendKeyOutsideSink(event) {
    if (event.target === sink || event.defaultPrevented || copyOrPasteKey(event)) return;
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey && !event.isComposing && !input.ctrlHeld;
    if (event.key.length === 1 && plain) {
      event.preventDefault();
      sendData(event.key);
    } else {
      sendKey(event);
    }
    if (event.defaultPrevented) {
      window.getSelection().removeAllRanges();
      ControlFrame.focusInput();
    }
  }

  // A paste while the sink is not focused (over a mouse selection) goes to the session all the same.
  function pasteOutsideSink(event) {
    if (event.target === sink || !event.clipboardData) return;
    const text = event.clipboardData.getData("text/plain");
    if (!text) return;
    event.preventDefault();
    sendData(text, { paste: true });
  }

  function sendInsertedText(event) {
    const inserted = TerminalTextInsertion.insertedText(event);
    const controlled = input.ctrlHeld && inserted && !inserted.paste
      ? ControlKeyRow.typedWithCtrl(inserted.text, activeKeyModes())
      : undefined;
    if (controlled !== undefined) {
      holdCtrl(false);
      sendData(controlled);
      event.preventDefault();
    } else if (inserted) {
      const to = present(input.composing.insertionTarget(ControlStories.activeSessionId()));
      sendData(inserted.text, { paste: inserted.paste, to });
    } else if (event.inputType === "insertParagraph") {
      sendData("\r");
    } else if (event.inputType === "insertFromPaste") {
      // A paste whose text neither data nor dataTransfer carries has landed in the input by the next
      // task.
      setTimeout(() => {
        sendData(sink.value, { paste: true });
        sink.value = "";
      }, 0);
      return;
    }
    emptySinkSoon();
  }

  function attachHandlers() {
    keyRowEl.innerHTML = ControlKeyRow.rowHtml();
    // A touch's own press is taken, so that no mouse press follows it to move the focus.
    keyRowEl.addEventListener("touchstart", pressRowKey, { passive: false });
    keyRowEl.addEventListener("mousedown", pressRowKey);
    sink.addEventListener("keydown", sendKey);
    document.addEventListener("keydown", sendKeyOutsideSink);
    document.addEventListener("paste", pasteOutsideSink);
    sink.addEventListener("beforeinput", sendInsertedText);
    sink.addEventListener("compositionstart", () => input.composing.begin(ControlStories.activeSessionId()));
    sink.addEventListener("compositionend", (event) => {
      const to = present(input.composing.end(ControlStories.activeSessionId()));
      if (event.data) sendData(event.data, { paste: TerminalTextInsertion.sentAsPaste(event.data), to });
      emptySinkSoon();
    });
  }

  return {
    attachHandlers,
  };
})();
