// The control page: one story per session to swipe through, the active one's terminal watched (the
// gateway pushes its view as it changes) and drawn, and what is typed sent to it. It starts itself and leaves nothing global.
(() => {
  // The control page's own timings and measures.
  const CONTROL_PAGE = {
    workspacePollMs: 3000, reconnectDelayMs: 1200, edgeDistancePx: 24, fallbackLineHeightPx: 18, fallbackTerminalHeightPx: 360,
    firstFocusDelayMs: 200, syncScrollMs: 120,
    // A request for earlier lines whose reply never came would otherwise stop the session's polling.
    historyRequestTimeoutMs: 5000,
  };

  // Said in a story whose typing could not be sent, as the desktop page says it.
  const INPUT_NOT_SENT = "未发送：与网关的连接已断开，正在重连";

  const state = {
    socket: null,
    workspace: { active_session_id: null, windows: [] },
    active: null,
    timer: null,
    terminals: new Map(),
    syncing: false,
    terminalScroll: new Map(),
    // session id -> time the request for earlier lines went out
    loadingHistory: new Map(),
    pendingPrepend: new Map(),
    // session id -> the gateway's refusal of what was typed into its ended program
    notices: new Map(),
    // sessions whose typing or paste could not be sent while the connection was down
    droppedInput: new Set(),
    awaitedReplies: TerminalEndedPrograms.awaitedReplies(),
    startChoiceTaken: false,
    // whether the user touched or scrolled the stories since no session had the keys: the stories moving
    // by themselves (one removed) choose none
    userMovedStories: true,
    // Ctrl of the key row, held for the next key
    ctrlHeld: false,
    // an input method's composition: its text goes to the story it began in
    composing: TerminalComposition.composition(),
  };
  let scrollCheckFrame = 0;
  // the sessions whose newest view waits for the next frame to be drawn, and that frame
  const terminalsToDraw = new Set();
  let terminalDrawFrame = 0;
  // terminal element -> the snapshot it draws
  const drawnSnapshots = new WeakMap();
  let syncingTimer = 0;
  let renderedStoriesKey = null;

  const storiesEl = document.getElementById("stories");
  const sessionIndexEl = document.getElementById("sessionIndex");
  const socketStateEl = document.getElementById("socketState");
  const sink = document.getElementById("sink");
  const keyRowEl = document.getElementById("keyRow");

  function wsUrl() {
    const scheme = window.location.protocol === "https:" ? "wss:" : "ws:";
    return scheme + "//" + window.location.host + "/ws";
  }

  // Whether the message went out.
  function send(message) {
    if (!state.socket || state.socket.readyState !== WebSocket.OPEN) return false;
    state.socket.send(JSON.stringify(message));
    return true;
  }

  function windows() {
    return Array.isArray(state.workspace.windows) ? state.workspace.windows : [];
  }

  function programEnded(sessionId) {
    const entry = windows().find((candidate) => candidate.session_id === sessionId);
    return TerminalEndedPrograms.programEnded(entry, state.terminals.get(sessionId));
  }

  function focusInput() {
    sink.focus({ preventScroll: true });
  }

  function terminalElement(sessionId) {
    for (const element of storiesEl.querySelectorAll("[data-terminal]")) {
      if (element.dataset.terminal === sessionId) return element;
    }
    return null;
  }

  function updateIndexPill() {
    const list = windows();
    if (list.length === 0) {
      sessionIndexEl.textContent = "窗口 0/0";
      return;
    }
    const position = list.findIndex((entry) => entry.session_id === state.active) + 1;
    sessionIndexEl.textContent = "窗口 " + position + "/" + list.length;
  }

  function pick(snapshotValue, windowValue) {
    if (snapshotValue) return snapshotValue;
    if (windowValue) return windowValue;
    return "-";
  }

  function storyHtml(entry, index, count) {
    const id = entry.session_id;
    const snapshot = state.terminals.get(id) || {};
    const title = TerminalEscapeHtml.escapeHtml(pick(snapshot.title, entry.title));
    const command = TerminalEscapeHtml.escapeHtml(pick(snapshot.command, entry.command));
    const folder = TerminalEscapeHtml.escapeHtml(pick(snapshot.cwd, entry.cwd));
    const isActive = id === state.active;
    const ended = programEnded(id) ? '<div class="story-state">' + TerminalEndedPrograms.ENDED_LABEL + "</div>" : "";
    const noticeText = state.droppedInput.has(id) ? INPUT_NOT_SENT : state.notices.get(id);
    const notice = noticeText !== undefined ? '<div class="notice">' + TerminalEscapeHtml.escapeHtml(noticeText) + "</div>" : "";
    return (
      '<article class="story' + (isActive ? " active" : "") + '" data-session-id="' + TerminalEscapeHtml.escapeHtml(id) +
      '" data-index="' + index + '">' +
      '<div class="story-head"><div class="story-title">' + title + "</div>" + ended + '<div class="story-seq">' +
      (index + 1) + "/" + count + "</div></div>" +
      '<div class="meta">' +
      '<div class="meta-card"><span class="meta-label">命令</span><span class="meta-value">' + command + "</span></div>" +
      '<div class="meta-card"><span class="meta-label">标题</span><span class="meta-value">' + title + "</span></div>" +
      '<div class="meta-card wide"><span class="meta-label">路径</span><span class="meta-value">' + folder + "</span></div>" +
      "</div>" +
      '<div class="terminal" data-terminal="' + TerminalEscapeHtml.escapeHtml(id) + '">' +
      ControlTerminalHtml.renderTerminalHtml(state.terminals.get(id), ControlCharacterWidths.advance) + "</div>" +
      '<div class="footer">' + notice + '<div class="hint">上滑下滑切换窗口</div><div class="hint">' +
      (isActive ? "当前窗口" : "滑动进入") + "</div></div>" +
      "</article>"
    );
  }

  function captureTerminalScroll(sessionId, element) {
    const distanceToBottom = element.scrollHeight - element.clientHeight - element.scrollTop;
    state.terminalScroll.set(sessionId, {
      scrollTop: element.scrollTop,
      followBottom: distanceToBottom <= CONTROL_PAGE.edgeDistancePx,
    });
  }

  // `prependArrived` is set only when the reply to a request for earlier lines has just been drawn;
  // a full re-render meanwhile keeps the recorded place and leaves the pending request alone.
  function restoreTerminalScroll(sessionId, element, prependArrived) {
    const pending = state.pendingPrepend.get(sessionId);
    if (prependArrived && pending) {
      element.scrollTop = TerminalView.scrollTopAfterOlderLines(pending, element.scrollHeight,
        ControlWindowLines.controlLandingAfterOlderLines(element.clientHeight));
      state.pendingPrepend.delete(sessionId);
      captureTerminalScroll(sessionId, element);
      return;
    }
    element.scrollTop = TerminalView.restingScrollTop(state.terminalScroll.get(sessionId), element);
  }

  function lineHeightOf(element) {
    const value = parseFloat(window.getComputedStyle(element).lineHeight);
    return value > 0 ? value : CONTROL_PAGE.fallbackLineHeightPx;
  }

  function releaseHistoryMark(sessionId) {
    state.loadingHistory.delete(sessionId);
    state.pendingPrepend.delete(sessionId);
  }

  function historyRequestOutstanding(sessionId) {
    const since = state.loadingHistory.get(sessionId);
    if (since === undefined) return false;
    if (Date.now() - since < CONTROL_PAGE.historyRequestTimeoutMs) return true;
    releaseHistoryMark(sessionId);
    return false;
  }

  // Changes that did not fit the view kept: the whole view is asked for again.
  const watches = TerminalWatches.create({
    send,
    watchAgain: (sessionId) => {
      if (sessionId === state.active) watchSession(sessionId, false);
    },
  });

  // Watches the session's lines, the one session watched: the newest for a reader following them, else
  // those shown, with a page of earlier ones above them for `earlierLines`.
  function watchSession(sessionId, earlierLines) {
    if (!sessionId) return false;
    if (!earlierLines && historyRequestOutstanding(sessionId)) return false;
    const stored = state.terminals.get(sessionId);
    const storedLines = stored && Array.isArray(stored.lines) ? stored.lines.length : 0;
    let lines;
    if (earlierLines && stored && stored.line_offset > 0) {
      const element = terminalElement(sessionId);
      const height = element && element.clientHeight > 0 ? element.clientHeight : CONTROL_PAGE.fallbackTerminalHeightPx;
      const lineHeight = element ? lineHeightOf(element) : CONTROL_PAGE.fallbackLineHeightPx;
      lines = ControlWindowLines.linesWithEarlierPage(stored.line_offset, storedLines,
        ControlWindowLines.historyPageLines(height, lineHeight));
    } else {
      const recorded = state.terminalScroll.get(sessionId);
      lines = !stored || !recorded || recorded.followBottom
        ? ControlWindowLines.newestLines()
        : ControlWindowLines.shownLines(stored.line_offset, storedLines);
    }
    // One session watched at a time: the one shown.
    watches.unwatchAllBut(new Set([sessionId]));
    return watches.watch(sessionId, { start_line: lines.startLine, line_count: lines.lineCount });
  }

  function takePushedView(message) {
    const view = watches.take(message);
    if (view) renderTerminal(view);
  }

  function requestPreviousTerminalScreen(sessionId, element) {
    const stored = state.terminals.get(sessionId);
    if (!element || !stored || !(stored.line_offset > 0)) return false;
    if (historyRequestOutstanding(sessionId)) return false;
    state.loadingHistory.set(sessionId, Date.now());
    state.pendingPrepend.set(sessionId, { scrollTop: element.scrollTop, scrollHeight: element.scrollHeight });
    if (watchSession(sessionId, true)) return true;
    releaseHistoryMark(sessionId);
    return false;
  }

  function watchActiveSession() {
    if (!state.active) {
      // No session has the keys: the story in view is drawn all the same.
      const shown = storyInView();
      if (shown) watchSession(shown.dataset.sessionId, false);
      return;
    }
    send({ type: "focus", session_id: state.active });
    watchSession(state.active, false);
  }

  // What the stories show besides the terminals, which every terminal reply redraws in place.
  function storiesKey(list) {
    return JSON.stringify([state.active, list.map((entry) => {
      const snapshot = state.terminals.get(entry.session_id) || {};
      return [entry.session_id, pick(snapshot.title, entry.title), pick(snapshot.command, entry.command),
        pick(snapshot.cwd, entry.cwd), programEnded(entry.session_id), state.notices.get(entry.session_id),
        state.droppedInput.has(entry.session_id)];
    })]);
  }

  function renderStories() {
    const list = windows();
    // Rebuilding unchanged stories would cut short a finger scrolling a terminal, several times a second.
    const key = storiesKey(list);
    if (key === renderedStoriesKey) {
      updateIndexPill();
      return;
    }
    renderedStoriesKey = key;
    if (list.length === 0) {
      storiesEl.innerHTML = '<div class="empty">当前没有可控制的窗口</div>';
      updateIndexPill();
      return;
    }
    storiesEl.innerHTML = list.map((entry, index) => storyHtml(entry, index, list.length)).join("");
    for (const element of storiesEl.querySelectorAll("[data-terminal]")) {
      const sessionId = element.dataset.terminal;
      drawnSnapshots.set(element, state.terminals.get(sessionId));
      // A tap on a story's terminal chooses that story.
      element.addEventListener("click", () => {
        state.userMovedStories = true;
        if (state.active !== sessionId) selectSession(sessionId);
        // The sink taking the focus would end a selection made with the mouse.
        if (!terminalSelectionText()) focusInput();
      });
      element.addEventListener("touchstart", focusInput, { passive: true });
      element.addEventListener("scroll", () => {
        // A scroll that lands after the stories were rebuilt belongs to a terminal no longer shown.
        if (!element.isConnected) return;
        captureTerminalScroll(sessionId, element);
        if (element.scrollTop <= CONTROL_PAGE.edgeDistancePx) requestPreviousTerminalScreen(sessionId, element);
      }, { passive: true });
      element.addEventListener("wheel", (event) => {
        if (event.deltaY < 0 && element.scrollTop <= CONTROL_PAGE.edgeDistancePx &&
            requestPreviousTerminalScreen(sessionId, element)) {
          event.preventDefault();
        }
      }, { passive: false });
      restoreTerminalScroll(sessionId, element, false);
    }
    updateIndexPill();
  }

  function activeStory() {
    for (const story of storiesEl.querySelectorAll(".story")) {
      if (story.dataset.sessionId === state.active) return story;
    }
    return null;
  }

  function renderWorkspace(workspace) {
    state.workspace = workspace;
    const list = windows();
    const present = new Set(list.map((entry) => entry.session_id));
    for (const sessionId of [...state.notices.keys()]) {
      if (!present.has(sessionId)) state.notices.delete(sessionId);
    }
    for (const sessionId of [...state.droppedInput]) {
      if (!present.has(sessionId)) state.droppedInput.delete(sessionId);
    }
    state.awaitedReplies.keepOnly(present);
    // The workspace's choice is taken once, at the start. A chosen session that goes passes the keys to
    // none: a line half typed never continues in another session, until the user moves to a story.
    if (!state.startChoiceTaken && list.length > 0) {
      state.startChoiceTaken = true;
      const preferred = list.some((entry) => entry.session_id === workspace.active_session_id);
      state.active = preferred ? workspace.active_session_id : list[0].session_id;
    }
    if (state.active && !present.has(state.active)) {
      state.active = null;
      state.userMovedStories = false;
    }
    renderStories();
    const story = state.active ? activeStory() : null;
    if (story) {
      state.syncing = true;
      story.scrollIntoView({ block: "start", behavior: "instant" });
      clearTimeout(syncingTimer);
      syncingTimer = setTimeout(() => { state.syncing = false; }, CONTROL_PAGE.syncScrollMs);
    }
    updateIndexPill();
  }

  function selectSession(sessionId) {
    state.active = sessionId;
    updateIndexPill();
    watchActiveSession();
    renderStories();
  }

  // The story nearest the middle of the stories' view, or null.
  function storyInView() {
    const box = storiesEl.getBoundingClientRect();
    const centre = box.top + storiesEl.clientTop + storiesEl.clientHeight / 2;
    let nearest = null;
    let nearestDistance = Infinity;
    for (const story of storiesEl.querySelectorAll(".story")) {
      const rect = story.getBoundingClientRect();
      const distance = Math.abs(rect.top + rect.height / 2 - centre);
      if (distance < nearestDistance) {
        nearest = story;
        nearestDistance = distance;
      }
    }
    return nearest;
  }

  function checkActiveStory() {
    scrollCheckFrame = 0;
    if (state.syncing || !state.userMovedStories) return;
    const nearest = storyInView();
    if (nearest && nearest.dataset.sessionId !== state.active) selectSession(nearest.dataset.sessionId);
  }

  for (const type of ["touchstart", "wheel", "pointerdown", "keydown"]) {
    storiesEl.addEventListener(type, () => { state.userMovedStories = true; }, { passive: true });
  }

  storiesEl.addEventListener("scroll", () => {
    if (!scrollCheckFrame) scrollCheckFrame = requestAnimationFrame(checkActiveStory);
  }, { passive: true });

  // A view is kept as it comes and drawn at the next frame: views that come while one is drawn replace
  // each other, and only the newest is drawn.
  function renderTerminal(snapshot) {
    if (!snapshot || !snapshot.id) return;
    const id = snapshot.id;
    const stored = state.terminals.get(id);
    if (state.pendingPrepend.has(id) && stored && snapshot.line_offset >= stored.line_offset) return;
    const wasEnded = programEnded(id);
    state.terminals.set(id, snapshot);
    state.loadingHistory.delete(id);
    if (programEnded(id) !== wasEnded) {
      // The story says when its program has ended; rebuilt, it draws the snapshot too.
      renderStories();
    } else {
      terminalsToDraw.add(id);
      if (!terminalDrawFrame) terminalDrawFrame = requestAnimationFrame(drawTerminals);
    }
    if (id === state.active) updateIndexPill();
  }

  function drawTerminals() {
    terminalDrawFrame = 0;
    for (const id of terminalsToDraw) {
      const element = terminalElement(id);
      const snapshot = state.terminals.get(id);
      if (!element || !TerminalView.mustRedraw(drawnSnapshots.get(element), snapshot, ControlTerminalHtml.CONTROL_DRAWING)) {
        continue;
      }
      captureTerminalScroll(id, element);
      element.innerHTML = ControlTerminalHtml.renderTerminalHtml(snapshot, ControlCharacterWidths.advance);
      drawnSnapshots.set(element, snapshot);
      restoreTerminalScroll(id, element, true);
    }
    terminalsToDraw.clear();
  }

  // Every focus is answered with a workspace message, so answering each workspace message with a focus
  // would never end. Only a change of the active session needs a watch: the one watched is pushed.
  // With none chosen, the story in view is watched, also one that comes after the chosen one went.
  function handleWorkspace(workspace) {
    const previous = state.active;
    renderWorkspace(workspace || { active_session_id: null, windows: [] });
    const shown = state.active ? null : storyInView();
    if (state.active !== previous || (shown && !watches.watching(shown.dataset.sessionId))) watchActiveSession();
  }

  // The gateway's refusal of an input to an ended program, shown in that session's story.
  function showRefusal(text) {
    const sessionId = state.awaitedReplies.refused();
    if (!sessionId) return;
    state.notices.set(sessionId, String(text ?? ""));
    renderStories();
  }

  const MESSAGE_HANDLERS = {
    workspace: (message) => handleWorkspace(message.workspace),
    terminal: (message) => renderTerminal(TerminalLineRuns.withCells(message.terminal)),
    view: takePushedView,
    view_changes: takePushedView,
    session: () => send({ type: "workspace" }),
    ack: (message) => {
      if (message.message === TerminalEndedPrograms.INPUT_ACK) state.awaitedReplies.acknowledged();
    },
    error: (message) => showRefusal(message.message),
  };

  function handleMessage(event) {
    TerminalSocketMessage.dispatchSocketMessage(event.data, MESSAGE_HANDLERS);
  }

  function startPolling() {
    clearInterval(state.timer);
    // New sessions and titles; the terminal's view comes by itself.
    state.timer = setInterval(() => send({ type: "workspace" }), CONTROL_PAGE.workspacePollMs);
  }

  function connect() {
    const socket = new WebSocket(wsUrl());
    state.socket = socket;
    socket.addEventListener("open", () => {
      socketStateEl.textContent = "已连接";
      socketStateEl.className = "status";
      // Replies to requests for earlier lines made on the old connection will never come.
      for (const sessionId of [...state.loadingHistory.keys()]) releaseHistoryMark(sessionId);
      // A connection back clears the notices of what was dropped meanwhile.
      if (state.droppedInput.size > 0) {
        state.droppedInput.clear();
        renderStories();
      }
      watches.forgetAll();
      send({ type: "workspace" });
      if (state.active) watchActiveSession();
      startPolling();
    });
    socket.addEventListener("close", () => {
      state.awaitedReplies.forgetAll();
      socketStateEl.textContent = "未连接";
      socketStateEl.className = "status offline";
      clearInterval(state.timer);
      state.timer = null;
      setTimeout(connect, CONTROL_PAGE.reconnectDelayMs);
    });
    socket.addEventListener("message", handleMessage);
  }

  // A paste is marked as one: the gateway puts it between the paste's marks for a program that asked
  // for bracketed paste, so a shell takes pasted lines as text instead of running each.
  // `to`: the session, the story shown unless the text was composed in another.
  function sendData(data, { paste = false, to = state.active } = {}) {
    if (!to || !data) return;
    const message = { type: "input", session_id: to, data };
    if (paste) message.paste = true;
    if (send(message)) {
      if (programEnded(to)) state.awaitedReplies.inputSent(to);
    } else if (!state.droppedInput.has(to)) {
      // What the user typed or pasted is lost: the story says so.
      state.droppedInput.add(to);
      renderStories();
    }
  }

  // A session composed text may still go to: one still in the workspace.
  const present = (id) => (windows().some((entry) => entry.session_id === id) ? id : null);

  function emptySinkSoon() {
    setTimeout(() => { sink.value = ""; }, 0);
  }

  // Terminal text is copied as the program printed it: rows the screen wrapped are joined, and the
  // blanks this page draws as no-break spaces are spaces again.
  document.addEventListener("copy", (event) => {
    const selection = window.getSelection();
    const anchor = selection && selection.anchorNode;
    const anchorElement = anchor && (anchor.nodeType === Node.ELEMENT_NODE ? anchor : anchor.parentElement);
    if (!anchorElement || !anchorElement.closest(".terminal") || !event.clipboardData) return;
    const text = TerminalSelectionText.selectedTerminalText(selection, ".line").replace(/\u00a0/g, " ");
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
  });

  // The text selected in a terminal with the mouse, or "".
  function terminalSelectionText() {
    const selection = window.getSelection();
    if (!selection || selection.isCollapsed || !selection.anchorNode) return "";
    const anchor = selection.anchorNode;
    const anchorElement = anchor.nodeType === Node.ELEMENT_NODE ? anchor : anchor.parentElement;
    return anchorElement && anchorElement.closest(".terminal") ? selection.toString() : "";
  }

  // Ctrl+C over a selection copies it and Ctrl+V pastes, as in a desktop terminal: neither sends a
  // control character. Gives whether the key was one of them.
  function copyOrPasteKey(event) {
    const command = (event.ctrlKey || event.metaKey) && !event.altKey;
    const letter = event.key.length === 1 ? event.key.toLowerCase() : "";
    if (command && letter === "c" && terminalSelectionText()) return true;
    return command && letter === "v";
  }

  // The key modes the active session's program set, as its last snapshot tells.
  function activeKeyModes() {
    return TerminalKeyMap.snapshotModes(state.active ? state.terminals.get(state.active) : null);
  }

  function holdCtrl(held) {
    state.ctrlHeld = held;
    const button = keyRowEl.querySelector("[aria-pressed]");
    if (button) button.setAttribute("aria-pressed", held ? "true" : "false");
  }

  // A press of the row keeps the focus in the sink, so the phone's keyboard stays open.
  function pressRowKey(event) {
    const button = event.target instanceof Element ? event.target.closest("[data-row-key]") : null;
    if (!button) return;
    event.preventDefault();
    focusInput();
    const name = button.dataset.rowKey;
    if (ControlKeyRow.holdsModifier(name)) {
      holdCtrl(!state.ctrlHeld);
      return;
    }
    const bytes = ControlKeyRow.rowKeyBytes(name, { ctrl: state.ctrlHeld }, activeKeyModes());
    holdCtrl(false);
    sendData(bytes);
  }

  keyRowEl.innerHTML = ControlKeyRow.rowHtml();
  // A touch's own press is taken, so that no mouse press follows it to move the focus.
  keyRowEl.addEventListener("touchstart", pressRowKey, { passive: false });
  keyRowEl.addEventListener("mousedown", pressRowKey);

  function sendKey(event) {
    if (copyOrPasteKey(event)) return;
    const bytes = TerminalKeyMap.keyBytes(state.ctrlHeld ? ControlKeyRow.withCtrl(event) : event, activeKeyModes());
    if (bytes === undefined) return;
    holdCtrl(false);
    sendData(bytes);
    event.preventDefault();
  }

  sink.addEventListener("keydown", sendKey);

  // A press in a terminal (a mouse selection) leaves the sink: the keys that follow still reach the
  // session, and let go of the selection as they would in a terminal.
  document.addEventListener("keydown", (event) => {
    if (event.target === sink || event.defaultPrevented || copyOrPasteKey(event)) return;
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey && !event.isComposing && !state.ctrlHeld;
    if (event.key.length === 1 && plain) {
      event.preventDefault();
      sendData(event.key);
    } else {
      sendKey(event);
    }
    if (event.defaultPrevented) {
      window.getSelection().removeAllRanges();
      focusInput();
    }
  });

  // A paste while the sink is not focused (over a mouse selection) goes to the session all the same.
  document.addEventListener("paste", (event) => {
    if (event.target === sink || !event.clipboardData) return;
    const text = event.clipboardData.getData("text/plain");
    if (!text) return;
    event.preventDefault();
    sendData(text, { paste: true });
  });

  sink.addEventListener("beforeinput", (event) => {
    const inserted = TerminalTextInsertion.insertedText(event);
    const controlled = state.ctrlHeld && inserted && !inserted.paste
      ? ControlKeyRow.typedWithCtrl(inserted.text, activeKeyModes())
      : undefined;
    if (controlled !== undefined) {
      holdCtrl(false);
      sendData(controlled);
      event.preventDefault();
    } else if (inserted) {
      sendData(inserted.text, { paste: inserted.paste, to: present(state.composing.insertionTarget(state.active)) });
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
  });

  sink.addEventListener("compositionstart", () => state.composing.begin(state.active));
  sink.addEventListener("compositionend", (event) => {
    const to = present(state.composing.end(state.active));
    if (event.data) sendData(event.data, { paste: TerminalTextInsertion.sentAsPaste(event.data), to });
    emptySinkSoon();
  });

  connect();
  setTimeout(focusInput, CONTROL_PAGE.firstFocusDelayMs);
})();
