// A session's saved transcript as the desktop page shows it in place of its terminal, a page at a time.
const SessionTranscript = (() => {
  const SESSION_HISTORY_MIN_PAGE_LINES = 28;

  function splitTranscriptLines(text) {
    return String(text ?? "").split(/\r\n|\r|\n/);
  }

  function transcriptPageLines(terminalPage) {
    return Math.max(SESSION_HISTORY_MIN_PAGE_LINES, terminalPage + 4);
  }

  // The colour class of a transcript line, judged without its leading blanks.
  function sessionHistoryLineClass(line) {
    const text = String(line ?? "").replace(/^\s+/, "");
    if (text === "") return "dim";
    if (text.startsWith(">")) return "user";
    if (text.startsWith("<")) return "agent";
    if (text.startsWith("$ ") || /^PS [^>]+>/.test(text) || /^cmd(\.exe)?>/i.test(text)) return "command";
    if (text.startsWith("```") || text.startsWith("|") || /^[-+~]{3,}$/.test(text)) return "code";
    if (/^(error|failed|panic|exception)\b/i.test(text) || /^(失败|错误)/.test(text)) return "error";
    if (/^(ok|done|success|passed)\b/i.test(text) || /^(通过|完成)/.test(text)) return "ok";
    return "";
  }

  // The rows of lines fromLine to toLine of a transcript record.
  function transcriptHtml(record) {
    let html = '<div class="terminal-text terminal-history-text">';
    for (const line of record.lines.slice(record.fromLine, record.toLine)) {
      const lineClass = sessionHistoryLineClass(line);
      html += '<div class="terminal-row terminal-history-row' + (lineClass ? " " + lineClass : "") +
        '"><span class="terminal-history-line">' + (line === "" ? "\u00a0" : EscapeHtml.escapeHtml(line)) + "</span></div>";
    }
    return html + "</div>";
  }

  return {
    splitTranscriptLines, transcriptPageLines, sessionHistoryLineClass, transcriptHtml,
  };
})();
