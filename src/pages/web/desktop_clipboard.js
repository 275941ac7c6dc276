// Copy, paste and the right-click menu of the desktop terminals: the text of a terminal's selection to
// the clipboard, and the clipboard's text or images to the active session (an image is uploaded into
// the session's folder and its path typed).
const DesktopClipboard = (() => {
  const { sink, contextMenuEl, contextCopyEl, contextPasteEl } = DesktopFrame;

  // The clipboard's own state: the text put before each image path awaited, by session, in the order of
  // the uploads, each with its upload's place in the order of replies.
  const clipboard = {
    pendingImagePrefixes: new Map(),
  };

  // What this feature asks of the ones the page includes after it; the start script wires them.
  //   focusSession(id, {focusInput}): makes the session the active one
  let later = { focusSession: () => {} };

  function wire(callbacks) {
    later = { ...later, ...callbacks };
  }

  // The records kept per session, by name. Exported for the tests.
  function sessionRecords() {
    return { ...clipboard };
  }

  function forgetGoneSessions(present) {
    TerminalGoneSessions.dropGoneSessionEntries(sessionRecords(), present);
  }

  const JPEG_QUALITY = 0.72;

  const isCaptchaField = (target) => Boolean(target && target.id === "captchaInput");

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
    const text = DesktopInput.selectionTextToCopy();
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
    const text = textForCopyEvent ?? DesktopInput.currentTerminalSelectionText();
    if (!text || !event.clipboardData) return;
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
  }

  function copySelection() {
    if (contextCopyEl.disabled) return;
    const text = DesktopInput.selectionTextToCopy();
    closeContextMenu();
    copyTerminalText(text);
  }

  function pasteFromContextMenu() {
    const id = DesktopActivePane.activeSessionId();
    if (contextPasteEl.disabled || !id) return;
    closeContextMenu();
    pasteClipboard(id);
    DesktopInput.focusSink();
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

  // Sends an image to be stored in the session's folder; its path is typed after `prefix` once stored.
  function uploadImage(id, prefix, fileName, jpgBase64) {
    if (!DesktopFrame.send({ type: "upload_image", session_id: id, file_name: fileName, jpg_base64: jpgBase64 })) return;
    if (!clipboard.pendingImagePrefixes.has(id)) clipboard.pendingImagePrefixes.set(id, []);
    clipboard.pendingImagePrefixes.get(id).push({ place: TerminalConnection.lastSentPlace(), prefix });
  }

  // Replies come in order: every upload before this one has been answered, and its prefix taken.
  function typeStoredImagePath(id, path) {
    const queue = clipboard.pendingImagePrefixes.get(id);
    const prefix = queue && queue.length > 0 ? queue.shift().prefix : "";
    DesktopInput.sendInput(id, prefix + '"' + path + '"', { paste: true });
  }

  // An error answers the message at `place`: an upload refused there will never have its path typed.
  function forgetRefusedUpload(place) {
    for (const queue of clipboard.pendingImagePrefixes.values()) {
      const index = queue.findIndex((upload) => upload.place === place);
      if (index >= 0) queue.splice(index, 1);
    }
  }

  // Replies to a closed connection's uploads will never come.
  function forgetAwaitedUploads() {
    clipboard.pendingImagePrefixes.clear();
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
    if (text) DesktopInput.sendInput(id, text, { paste: true });
    let before = Boolean(text);
    for (const file of images) {
      try {
        const jpgBase64 = await imageFileToJpgBase64(file);
        uploadImage(id, before ? " " : "", file.name || "image-" + Date.now() + ".jpg", jpgBase64);
        before = true;
      } catch (error) {
        console.warn(error.message || "图片粘贴失败");
      }
    }
    sink.value = "";
  }

  function handlePaste(event) {
    const id = DesktopActivePane.activeSessionId();
    // A paste into a dialog's field (a password into the sign-in form) never reaches a session.
    if (event.defaultPrevented || !id || DesktopDialogFocus.keysHeld() || DesktopInput.isEditableField(event.target)) {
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
    if (hasText) DesktopInput.sendInput(id, text, { paste: true });
    if (typeof jpgBase64 === "string" && jpgBase64 !== "") {
      uploadImage(id, hasText ? " " : "", "clipboard-" + Date.now() + ".jpg", jpgBase64);
    }
  }

  function attachClipboardHandlers() {
    document.addEventListener("paste", handlePaste);
    document.addEventListener("copy", handleCopy);
    document.addEventListener("contextmenu", handleContextMenu);
    contextCopyEl.addEventListener("click", copySelection);
    contextPasteEl.addEventListener("click", pasteFromContextMenu);
  }

  return {
    wire, sessionRecords, forgetGoneSessions, closeContextMenu, closeContextMenuOnEscape, copyTerminalText,
    pasteClipboard, typeStoredImagePath, forgetRefusedUpload, forgetAwaitedUploads, pasteFromNative, attachClipboardHandlers,
  };
})();
