// Keyboard, selection, copy and paste for the desktop terminals. Keys reach the active session through
// the hidden sink; dialog fields keep what is typed or pasted into them.
const DesktopInput = (() => {
  const { sink, contextMenuEl, contextCopyEl, contextPasteEl } = DesktopFrame;

  // The input's own state: the watches due once typing pauses, the press under way and the selection it
  // holds, image pastes under way.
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
    pendingImagePrefixes: new Map(),
  };

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   watchTerminal(id, {tail, unlessWatched}): watches the session's lines
  //   focusSession(id, {focusInput, sendFocus}): makes the session the active one
  //   drawDeferredTerminals(): draws what a selection held back, once it is let go
  let later = { watchTerminal: () => {}, focusSession: () => {}, drawDeferredTerminals: () => {} };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { inputWatchTimers: input.inputWatchTimers, pendingImagePrefixes: input.pendingImagePrefixes };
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

  const DRAG_SELECT_PX = 3;
  const INPUT_WATCH_DEBOUNCE_MS = 180;
  const JPEG_QUALITY = 0.72;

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
      DesktopScroll.closeSessionHistory(id);
      DesktopScroll.followTerminalBottom(id);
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

  const isCaptchaField = (target) => Boolean(target && target.id === "captchaInput");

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
    if (event.key === "Escape" && (DesktopDialogEscape.closeDialogOnEscape() || closeContextMenuOnEscape())) return;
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
      snapshot: DesktopTerminalRecords.snapshotOf(id), inSink, selecting: terminalSelectionHeld(),
      transcriptShown: Boolean(DesktopScroll.shownTranscript(id)),
    });
    if (!action) return;
    if (action.view) {
      DesktopScroll.handleTerminalScrollKey(event);
      if (inSink) event.stopPropagation();
    } else if (action.selectAll) {
      if (selectActiveTerminal()) event.preventDefault();
    } else if (action.copy) {
      event.preventDefault();
      // With nothing selected the clipboard keeps what it holds, as in a Linux terminal.
      const text = currentTerminalSelectionText();
      if (text) copyTerminalText(text);
    } else if (action.paste) {
      event.preventDefault();
      pasteClipboard(id);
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
      closeContextMenu();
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

  function openContextMenu(event, text) {
    event.preventDefault();
    const left = Math.min(event.clientX, Math.max(8, window.innerWidth - 132));
    const top = Math.min(event.clientY, Math.max(8, window.innerHeight - 52));
    contextMenuEl.style.left = left + "px";
    contextMenuEl.style.top = top + "px";
    contextCopyEl.disabled = !text;
    contextPasteEl.disabled = false;
    contextMenuEl.classList.add("open");
    DesktopFrame.postWindowAction("check_clipboard:" + DesktopActivePane.activeSessionId());
  }

  function closeContextMenu() {
    contextMenuEl.classList.remove("open");
  }

  function closeContextMenuOnEscape() {
    if (!contextMenuEl.classList.contains("open")) return false;
    closeContextMenu();
    return true;
  }

  function handleContextMenu(event) {
    if (isCaptchaField(event.target)) return;
    const pane = event.target.closest && event.target.closest(".card");
    if (!pane && !(event.target.closest && event.target.closest(".workspace"))) return;
    const text = currentTerminalSelectionText() || input.lastTerminalSelectionText;
    // The menu acts on the pane it opens on: its Paste goes there, whatever text its Copy offers.
    if (pane && pane.dataset.sessionId !== DesktopActivePane.activeSessionId()) {
      later.focusSession(pane.dataset.sessionId, { focusInput: true });
    }
    if (!DesktopActivePane.activeSessionId()) return;
    openContextMenu(event, text);
  }

  // The sink holds the focus while text is selected in a terminal, so the browser's own copy would take
  // the sink's empty selection: the terminal's text is written here.
  let textForCopyEvent = null;

  async function copyTerminalText(text) {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      textForCopyEvent = text;
      try {
        document.execCommand("copy");
      } finally {
        textForCopyEvent = null;
      }
    }
  }

  function handleCopy(event) {
    const text = textForCopyEvent ?? currentTerminalSelectionText();
    if (!text || !event.clipboardData) return;
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
  }

  function copySelection() {
    if (contextCopyEl.disabled) return;
    const text = currentTerminalSelectionText() || input.lastTerminalSelectionText;
    closeContextMenu();
    copyTerminalText(text);
  }

  function pasteFromContextMenu() {
    const id = DesktopActivePane.activeSessionId();
    if (contextPasteEl.disabled || !id) return;
    closeContextMenu();
    pasteClipboard(id);
    focusSink();
  }

  // The program's window reads the clipboard for the page; a browser tab reads it itself.
  function pasteClipboard(id) {
    if (DesktopFrame.nativeWindow) DesktopFrame.postWindowAction("paste_clipboard:" + id);
    else pasteFromBrowserClipboard(id);
  }

  // A browser tab reads the clipboard itself; the browser may ask the user first, or refuse.
  async function pasteFromBrowserClipboard(id) {
    let text = "";
    const images = [];
    try {
      if (typeof navigator.clipboard.read === "function") {
        for (const item of await navigator.clipboard.read()) {
          const imageType = item.types.find((type) => type.startsWith("image/"));
          if (imageType) images.push(await item.getType(imageType));
          else if (item.types.includes("text/plain")) text += await (await item.getType("text/plain")).text();
        }
      } else {
        text = await navigator.clipboard.readText();
      }
    } catch (error) {
      console.warn(error.message || "剪贴板不可读");
      return;
    }
    if (text || images.length > 0) submitClipboardPayload(id, text, images);
  }

  function queueImagePrefix(id, prefix) {
    if (!input.pendingImagePrefixes.has(id)) input.pendingImagePrefixes.set(id, []);
    input.pendingImagePrefixes.get(id).push(prefix);
  }

  function typeStoredImagePath(id, path) {
    const queue = input.pendingImagePrefixes.get(id);
    const prefix = queue && queue.length > 0 ? queue.shift() : "";
    sendInput(id, prefix + '"' + path + '"', { paste: true });
  }

  function loadImage(url) {
    return new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve(image);
      image.onerror = () => reject(new Error("图片解码失败"));
      image.src = url;
    });
  }

  function blobToDataUrl(blob) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(new Error("读取图片失败"));
      reader.readAsDataURL(blob);
    });
  }

  // A pasted image as JPEG in base64, drawn over white so transparency does not turn black.
  async function imageFileToJpgBase64(file) {
    const url = URL.createObjectURL(file);
    try {
      const image = await loadImage(url);
      if (!image.naturalWidth || !image.naturalHeight) throw new Error("图片尺寸无效");
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext("2d", { alpha: false });
      if (!context) throw new Error("画布初始化失败");
      context.fillStyle = "#ffffff";
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.drawImage(image, 0, 0);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
      if (!blob) throw new Error("生成 JPG 失败");
      const dataUrl = await blobToDataUrl(blob);
      const marker = dataUrl.indexOf("base64,");
      if (marker < 0) throw new Error("JPG 编码失败");
      return dataUrl.slice(marker + "base64,".length);
    } finally {
      URL.revokeObjectURL(url);
    }
  }

  async function submitClipboardPayload(id, text, images) {
    if (text) sendInput(id, text, { paste: true });
    let before = Boolean(text);
    for (const file of images) {
      try {
        const jpgBase64 = await imageFileToJpgBase64(file);
        queueImagePrefix(id, before ? " " : "");
        before = true;
        DesktopFrame.send({
          type: "upload_image", session_id: id, file_name: file.name || "image-" + Date.now() + ".jpg", jpg_base64: jpgBase64,
        });
      } catch (error) {
        console.warn(error.message || "图片粘贴失败");
      }
    }
    sink.value = "";
  }

  function handlePaste(event) {
    const id = DesktopActivePane.activeSessionId();
    // A paste into a dialog's field (a password into the sign-in form) never reaches a session.
    if (event.defaultPrevented || !id || DesktopDialogFocus.keysHeld() || isEditableField(event.target)) {
      return;
    }
    const data = event.clipboardData;
    if (!data) return;
    const images = [...data.items].filter((item) => item.kind === "file" && item.type.startsWith("image/"))
      .map((item) => item.getAsFile()).filter(Boolean);
    const text = data.getData("text/plain");
    if (!text && images.length === 0) return;
    event.preventDefault();
    submitClipboardPayload(id, text, images);
  }

  function pasteFromNative(id, text, jpgBase64) {
    const hasText = typeof text === "string" && text !== "";
    if (hasText) sendInput(id, text, { paste: true });
    if (typeof jpgBase64 === "string" && jpgBase64 !== "") {
      queueImagePrefix(id, hasText ? " " : "");
      DesktopFrame.send({
        type: "upload_image", session_id: id, file_name: "clipboard-" + Date.now() + ".jpg", jpg_base64: jpgBase64,
      });
    }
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
    document.addEventListener("paste", handlePaste);
    document.addEventListener("copy", handleCopy);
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
    document.addEventListener("contextmenu", handleContextMenu);
    contextCopyEl.addEventListener("click", copySelection);
    contextPasteEl.addEventListener("click", pasteFromContextMenu);
  }

  return {
    wire, sessionRecords, forgetGoneSessions, pressedSessionId, dragSelecting,
    forgetLastSelectionText, focusSink, sendInput, isEditableField, currentTerminalSelectionText, letGoOnPress,
    endTerminalPress,
    attachTerminalPointerHandlers, closeContextMenu, typeStoredImagePath, pasteFromNative, attachInputHandlers,
  };
})();
