// A terminal snapshot drawn as HTML: a div per line, alike cells of a line joined into runs. Uses
// escapeHtml (escape_html.js).
const DEFAULT_FG = [230, 238, 247];
// The terminal's default background, which the pane shows as well.
const DEFAULT_BG = [12, 18, 24];

// A colour channel as an integer 0 to 255, whatever the server sent (anything not a number is 0).
function colourByte(part) {
  return Math.min(255, Math.max(0, Math.trunc(Number(part)) || 0));
}

function colour(rgb, fallback) {
  const parts = Array.isArray(rgb) && rgb.length === 3 ? rgb : fallback;
  return parts.map(colourByte).join(",");
}

function cellStyle(cell, isCursor) {
  const parts = [
    "color:rgb(" + colour(cell.fg, DEFAULT_FG) + ")",
    "background:rgb(" + colour(cell.bg, DEFAULT_BG) + ")",
  ];
  if (cell.bold) parts.push("font-weight:700");
  if (cell.italic) parts.push("font-style:italic");
  if (cell.underlined) parts.push("text-decoration:underline");
  if (isCursor) parts.push("outline:1px solid rgba(82,192,255,.95)", "outline-offset:-1px");
  return parts.join(";");
}

function cellText(text) {
  if (text === " ") return "&nbsp;";
  if (text === undefined || text === null || text === "") return "\u00a0";
  return escapeHtml(text);
}

function sameRgb(a, b) {
  if (a === b) return true;
  return Array.isArray(a) && Array.isArray(b) && a.length === 3 && b.length === 3 &&
    a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
}

function sameLook(a, b) {
  return sameRgb(a.fg, b.fg) && sameRgb(a.bg, b.bg) && Boolean(a.bold) === Boolean(b.bold) &&
    Boolean(a.italic) === Boolean(b.italic) && Boolean(a.underlined) === Boolean(b.underlined);
}

// A character two columns wide; the cell after it is its right half, which is not drawn.
function isWideTerminalChar(text) {
  if (typeof text !== "string" || text === "") return false;
  const code = text.codePointAt(0);
  return (code >= 0x1100 && code <= 0x115f) || code === 0x2329 || code === 0x232a ||
    (code >= 0x2e80 && code <= 0xa4cf && code !== 0x303f) || (code >= 0xac00 && code <= 0xd7a3) ||
    (code >= 0xf900 && code <= 0xfaff) || (code >= 0xfe10 && code <= 0xfe19) ||
    (code >= 0xfe30 && code <= 0xfe6f) || (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6);
}

// Printable ASCII and blanks: one monospace column each in every font the page names. Any other text
// (wide, combining, symbols a fallback font draws) keeps a cell of its own so the grid cannot drift.
function joinsRun(text) {
  if (text === undefined || text === null || text === "") return true;
  if (typeof text !== "string" || text.length !== 1) return false;
  const code = text.charCodeAt(0);
  return code >= 0x20 && code < 0x7f;
}

// A phone lays out a few elements per line far faster than one per cell: adjacent cells that look
// alike are drawn as one run, each of its characters still one column wide.
function renderLineHtml(cells, cursorColumn) {
  let html = '<div class="line">';
  let runLook = null;
  let runText = "";
  const endRun = () => {
    if (runLook === null) return;
    html += '<span class="run" style="' + cellStyle(runLook, false) + '">' +
      escapeHtml(runText).replace(/ /g, "\u00a0") + "</span>";
    runLook = null;
    runText = "";
  };
  for (let column = 0; column < cells.length; column += 1) {
    const cell = cells[column] || {};
    const isCursor = column === cursorColumn;
    if (isCursor || !joinsRun(cell.text)) {
      endRun();
      const wide = isWideTerminalChar(cell.text);
      html += '<span class="cell' + (wide ? " wide" : "") + '" style="' + cellStyle(cell, isCursor) + '">' +
        cellText(cell.text) + "</span>";
      if (wide) column += 1;
      continue;
    }
    if (runLook !== null && !sameLook(runLook, cell)) endRun();
    if (runLook === null) runLook = cell;
    runText += cell.text || " ";
  }
  endRun();
  return html + "</div>";
}

function renderTerminalHtml(snapshot) {
  const lines = snapshot && Array.isArray(snapshot.lines) ? snapshot.lines : [];
  if (lines.length === 0) return "暂无输出";
  const cursor = snapshot.cursor && !snapshot.cursor.hidden ? snapshot.cursor : null;
  let html = "";
  lines.forEach((line, row) => {
    const cells = line && Array.isArray(line.cells) ? line.cells : [];
    html += renderLineHtml(cells, cursor !== null && cursor.row === row ? cursor.column : -1);
  });
  return html;
}
