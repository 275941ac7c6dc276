// A story's markup: its session's title, command and folder (its view's, else its workspace window's),
// whether its program has ended, its terminal and its notice. What the server says is shown as text.
const ControlStoryHtml = (() => {
  function pick(viewValue, windowValue) {
    if (viewValue) return viewValue;
    if (windowValue) return windowValue;
    return "-";
  }

  // What a story shows of its session, the story `entry` of the workspace's windows:
  //   view: the session's last view, or undefined; active: whether it has the keys;
  //   ended: whether its program has ended; notice: its notice's text, or undefined
  // The story at `index` of `count`; `terminalHtml` draws its terminal.
  function storyHtml(entry, index, count, { view, active, ended, notice }, terminalHtml) {
    const id = entry.session_id;
    const shown = view || {};
    const escape = TerminalEscapeHtml.escapeHtml;
    const title = escape(pick(shown.title, entry.title));
    const command = escape(pick(shown.command, entry.command));
    const folder = escape(pick(shown.cwd, entry.cwd));
    const { tr } = TerminalTexts;
    const endedHtml = ended ? '<div class="story-state">' + escape(tr("programEnded")) + "</div>" : "";
    const noticeHtml = notice !== undefined ? '<div class="notice">' + escape(notice) + "</div>" : "";
    return (
      '<article class="story' + (active ? " active" : "") + '" data-session-id="' + escape(id) +
      '" data-index="' + index + '">' +
      '<div class="story-head"><div class="story-title">' + title + "</div>" + endedHtml + '<div class="story-seq">' +
      (index + 1) + "/" + count + "</div></div>" +
      '<div class="meta">' +
      '<div class="meta-card"><span class="meta-label">' + escape(tr("storyCommand")) + '</span><span class="meta-value">' +
      command + "</span></div>" +
      '<div class="meta-card"><span class="meta-label">' + escape(tr("storyTitle")) + '</span><span class="meta-value">' +
      title + "</span></div>" +
      '<div class="meta-card wide"><span class="meta-label">' + escape(tr("storyFolder")) + '</span><span class="meta-value">' +
      folder + "</span></div>" +
      "</div>" +
      '<div class="terminal" data-terminal="' + escape(id) + '">' + terminalHtml + "</div>" +
      '<div class="footer">' + noticeHtml + '<div class="hint">' + escape(tr("storySwipeHint")) + '</div><div class="hint">' +
      escape(tr(active ? "storyActive" : "storySwipeIn")) + "</div></div>" +
      "</article>"
    );
  }

  // What the story shows besides its terminal and whether it has the keys, for telling whether it must
  // be built anew; `facts` as storyHtml's.
  function storyKey(entry, { view, ended, notice }) {
    const shown = view || {};
    return [entry.session_id, pick(shown.title, entry.title), pick(shown.command, entry.command),
      pick(shown.cwd, entry.cwd), ended, notice];
  }

  return {
    storyHtml, storyKey,
  };
})();
