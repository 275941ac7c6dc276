// The stories, one a session, swiped through one at a time: which session has the keys, the index pill,
// the stories built anew when what they show besides their terminals changes, and the views taken into
// them.
const ControlStories = (() => {
  // How long the page's own scroll of the active story into view is not taken for the user's swipe.
  const SYNC_SCROLL_MS = 120;

  const { storiesEl, sessionIndexEl } = ControlFrame;

  const stories = {
    active: null,
    startChoiceTaken: false,
    // whether the user touched or scrolled the stories since no session had the keys: the stories moving
    // by themselves (one removed) choose none
    userMovedStories: true,
    // the page is scrolling a story into view
    syncing: false,
    // a finger is on the stories, or they still move from a swipe
    touching: false,
    moving: false,
    syncingTimer: 0,
    scrollCheckFrame: 0,
    // Ends `moving` where a browser sends no scrollend.
    restTimer: 0,
    renderedStoriesKey: null,
  };

  // The session that has the keys, or null.
  function activeSessionId() {
    return stories.active;
  }

  function updateIndexPill() {
    const list = ControlFrame.windows();
    if (list.length === 0) {
      sessionIndexEl.textContent = TerminalTexts.tr("controlWindowIndex") + " 0/0";
      return;
    }
    const position = list.findIndex((entry) => entry.session_id === stories.active) + 1;
    sessionIndexEl.textContent = TerminalTexts.tr("controlWindowIndex") + " " + position + "/" + list.length;
  }

  function storyFacts(id) {
    return {
      view: ControlTerminalRecords.viewOf(id), active: id === stories.active,
      ended: ControlTerminalRecords.programEnded(id), notice: ControlNotices.noticeOf(id),
    };
  }

  // Builds the stories anew when what they show besides their terminals changed. Whether it did.
  function render() {
    const list = ControlFrame.windows();
    const facts = list.map((entry) => storyFacts(entry.session_id));
    // Rebuilding unchanged stories would cut short a finger scrolling a terminal, several times a second.
    const key = JSON.stringify([stories.active, list.map((entry, index) => ControlStoryHtml.storyKey(entry, facts[index]))]);
    if (key === stories.renderedStoriesKey) {
      updateIndexPill();
      return false;
    }
    stories.renderedStoriesKey = key;
    if (list.length === 0) {
      storiesEl.innerHTML = '<div class="empty">' + TerminalEscapeHtml.escapeHtml(TerminalTexts.tr("controlNoWindows")) + "</div>";
      updateIndexPill();
      return true;
    }
    storiesEl.innerHTML = list.map((entry, index) => ControlStoryHtml.storyHtml(entry, index, list.length, facts[index],
      ControlTerminalDrawing.terminalHtml(facts[index].view))).join("");
    for (const element of storiesEl.querySelectorAll("[data-terminal]")) {
      const sessionId = element.dataset.terminal;
      ControlTerminalDrawing.noteDrawn(element, ControlTerminalRecords.viewOf(sessionId));
      element.addEventListener("touchstart", ControlFrame.focusInput, { passive: true });
      ControlScroll.attachTerminal(sessionId, element);
    }
    updateIndexPill();
    return true;
  }

  function storyOf(sessionId) {
    for (const story of storiesEl.querySelectorAll(".story")) {
      if (story.dataset.sessionId === sessionId) return story;
    }
    return null;
  }

  // Scrolls the session's story into view, unless the user is moving the stories: the page never takes
  // a swipe back.
  function bringIntoView(sessionId) {
    const story = sessionId ? storyOf(sessionId) : null;
    if (!story || stories.touching || stories.moving) return;
    stories.syncing = true;
    story.scrollIntoView({ block: "start", behavior: "instant" });
    clearTimeout(stories.syncingTimer);
    stories.syncingTimer = setTimeout(() => { stories.syncing = false; }, SYNC_SCROLL_MS);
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

  function watchActiveSession() {
    if (!stories.active) {
      // No session has the keys: the story in view is drawn all the same.
      const shown = storyInView();
      if (shown) ControlScroll.watchSession(shown.dataset.sessionId);
      return;
    }
    TerminalConnection.send({ type: "focus", session_id: stories.active });
    ControlScroll.watchSession(stories.active);
  }

  function selectSession(sessionId) {
    stories.active = sessionId;
    updateIndexPill();
    watchActiveSession();
    render();
  }

  // A tap on a story's terminal chooses that story, taken at the release from the terminal under it: the
  // stories built anew between the press and the release (the tapped story scrolled into view, a new
  // session) take the pressed element away, and the browser then fires no click.
  function tapTerminal(event) {
    const terminal = event.button === 0 && event.target.closest ? event.target.closest("[data-terminal]") : null;
    if (!terminal) return;
    stories.userMovedStories = true;
    if (stories.active !== terminal.dataset.terminal) selectSession(terminal.dataset.terminal);
    // The sink taking the focus would end a selection made with the mouse.
    if (!ControlSelection.selectedText()) ControlFrame.focusInput();
  }

  function checkActiveStory() {
    stories.scrollCheckFrame = 0;
    if (stories.syncing || !stories.userMovedStories) return;
    const nearest = storyInView();
    if (nearest && nearest.dataset.sessionId !== stories.active) selectSession(nearest.dataset.sessionId);
  }

  // The workspace as last heard, shown. Every focus is answered with a workspace message, so answering
  // each workspace message with a focus would never end. Only a change of the active session needs a
  // watch: the one watched is pushed. With none chosen, the story in view is watched, also one that comes
  // after the chosen one went. The stories move only to show the workspace's choice at the start, and to
  // keep the story shown in view when they are built anew: a poll, or the answer to the focus a swipe
  // sent, never moves them.
  function showWorkspace() {
    const previous = stories.active;
    const shownBefore = storyInView();
    const shownId = shownBefore ? shownBefore.dataset.sessionId : null;
    let choiceTaken = false;
    const list = ControlFrame.windows();
    const present = new Set(list.map((entry) => entry.session_id));
    // The workspace's choice is taken once, at the start. A chosen session that goes passes the keys to
    // none: a line half typed never continues in another session, until the user moves to a story.
    if (!stories.startChoiceTaken && list.length > 0) {
      stories.startChoiceTaken = true;
      const chosen = ControlFrame.workspaceActiveSessionId();
      stories.active = present.has(chosen) ? chosen : list[0].session_id;
      choiceTaken = true;
    }
    if (stories.active && !present.has(stories.active)) {
      stories.active = null;
      stories.userMovedStories = false;
    }
    const rebuilt = render();
    if (choiceTaken) bringIntoView(stories.active);
    else if (rebuilt) bringIntoView(shownId);
    updateIndexPill();
    const shown = stories.active ? null : storyInView();
    if (stories.active !== previous || (shown && !ControlWatches.watching(shown.dataset.sessionId))) watchActiveSession();
  }

  // A view of a session: kept, and drawn at the next frame, or its story built anew when it says the
  // session's program has ended (or no longer has).
  function acceptView(view) {
    if (!view || !view.id) return;
    const id = view.id;
    if (!ControlScroll.takesView(view)) return;
    const wasEnded = ControlTerminalRecords.programEnded(id);
    ControlTerminalRecords.keepView(id, view);
    if (ControlTerminalRecords.programEnded(id) !== wasEnded) render();
    else ControlTerminalDrawing.draw(id);
    if (id === stories.active) updateIndexPill();
  }

  function attachHandlers() {
    for (const type of ["touchstart", "wheel", "pointerdown", "keydown"]) {
      storiesEl.addEventListener(type, () => { stories.userMovedStories = true; }, { passive: true });
    }
    // A tap's mouseup comes after its mousedown, which takes the focus from the sink.
    storiesEl.addEventListener("mouseup", tapTerminal);
    const touchEnded = (event) => { stories.touching = event.touches.length > 0; };
    storiesEl.addEventListener("touchstart", (event) => {
      stories.touching = true;
      // A story built anew takes the touched element out of the stories, and the touch's end then goes to
      // that element alone.
      for (const type of ["touchend", "touchcancel"]) {
        event.target.addEventListener(type, touchEnded, { passive: true, once: true });
      }
    }, { passive: true });
    for (const type of ["touchend", "touchcancel"]) {
      storiesEl.addEventListener(type, touchEnded, { passive: true });
    }
    storiesEl.addEventListener("scroll", () => {
      if (!stories.syncing) {
        stories.moving = true;
        clearTimeout(stories.restTimer);
        stories.restTimer = setTimeout(() => { stories.moving = false; }, 150);
      }
      if (!stories.scrollCheckFrame) stories.scrollCheckFrame = requestAnimationFrame(checkActiveStory);
    }, { passive: true });
    storiesEl.addEventListener("scrollend", () => {
      stories.moving = false;
      // Where a swipe came to rest is the story chosen, whatever the page scrolled meanwhile.
      if (!stories.scrollCheckFrame) stories.scrollCheckFrame = requestAnimationFrame(checkActiveStory);
    }, { passive: true });
  }

  return {
    activeSessionId, updateIndexPill, render, watchActiveSession, showWorkspace, acceptView, attachHandlers,
  };
})();
