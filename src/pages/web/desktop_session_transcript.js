// A session's saved transcript as the desktop page shows it in place of its terminal, a page at a time.
const DesktopSessionTranscript = (() => {
  const SESSION_HISTORY_MIN_PAGE_LINES = 28;
  // The classes of a message's label line; the message's other lines take its class.
  const MESSAGE_CLASSES = new Set(["user", "agent"]);

  function splitTranscriptLines(text) {
    return String(text ?? "").split(/\r\n|\r|\n/);
  }

  function transcriptPageLines(terminalPage) {
    return Math.max(SESSION_HISTORY_MIN_PAGE_LINES, terminalPage + 4);
  }

  // The colour class of a transcript line, judged without its leading blanks. A conversation labels the
  // user's messages "›" (or ">") and the agent's "•" (or "<").
  function sessionHistoryLineClass(line) {
    const text = String(line ?? "").replace(/^\s+/, "");
    if (text === "") return "dim";
    if (text.startsWith("›") || text.startsWith(">")) return "user";
    if (text.startsWith("•") || text.startsWith("<")) return "agent";
    if (text.startsWith("$ ") || /^PS [^>]+>/.test(text) || /^cmd(\.exe)?>/i.test(text)) return "command";
    if (text.startsWith("```") || text.startsWith("|") || /^[-+~]{3,}$/.test(text)) return "code";
    if (/^(error|failed|panic|exception)\b/i.test(text) || /^(失败|错误)/.test(text)) return "error";
    if (/^(ok|done|success|passed)\b/i.test(text) || /^(通过|完成)/.test(text)) return "ok";
    return "";
  }

  // The classes of lines `from` to `to`: a line of no class of its own continues the message whose
  // label line came last before it, and takes that message's class.
  function transcriptLineClasses(lines, from, to) {
    let message = "";
    for (let index = from - 1; index >= 0 && !message; index -= 1) {
      const own = sessionHistoryLineClass(lines[index]);
      if (MESSAGE_CLASSES.has(own)) message = own;
    }
    return lines.slice(from, to).map((line) => {
      const own = sessionHistoryLineClass(line);
      if (MESSAGE_CLASSES.has(own)) message = own;
      return own || message;
    });
  }

  // The rows of lines fromLine to toLine of a transcript record, under a notice that stays at the
  // view's top: what is shown is the saved conversation, not the live terminal.
  function transcriptHtml(record, notice = "") {
    let html = '<div class="terminal-text terminal-history-text">';
    if (notice) html += '<div class="transcript-notice">' + TerminalEscapeHtml.escapeHtml(notice) + "</div>";
    const classes = transcriptLineClasses(record.lines, record.fromLine, record.toLine);
    record.lines.slice(record.fromLine, record.toLine).forEach((line, index) => {
      const lineClass = classes[index];
      html += '<div class="terminal-row terminal-history-row' + (lineClass ? " " + lineClass : "") +
        '"><span class="terminal-history-line">' + (line === "" ? "\u00a0" : TerminalEscapeHtml.escapeHtml(line)) + "</span></div>";
    });
    return html + "</div>";
  }

  return {
    splitTranscriptLines, transcriptPageLines, sessionHistoryLineClass, transcriptLineClasses, transcriptHtml,
  };
})();
