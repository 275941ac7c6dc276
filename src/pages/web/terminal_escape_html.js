// Text made safe to stand between tags or inside a double-quoted attribute.
const TerminalEscapeHtml = (() => {
  function escapeHtml(value) {
    return String(value ?? "")
      .replace(/&/g, "&amp;")
      .replace(/</g, "&lt;")
      .replace(/>/g, "&gt;")
      .replace(/"/g, "&quot;");
  }

  return {
    escapeHtml,
  };
})();
