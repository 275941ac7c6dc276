// Which lines of a session the desktop page asks for, and which answers it keeps.
const INITIAL_TERMINAL_LINES = 32;
const PREPEND_TERMINAL_LINES = 96;
const MAX_TERMINAL_RENDER_LINES = 960;
// A scroll-back answer that has not come this long after its request no longer holds tail snapshots off.
const HISTORY_REPLY_PATIENCE_MS = 2500;

function snapshotNumber(value) {
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
}

function snapshotLineCount(snapshot) {
  return snapshot && Array.isArray(snapshot.lines) ? snapshot.lines.length : 0;
}

function hasOlderLines(snapshot) {
  return Boolean(snapshot) && snapshotNumber(snapshot.line_offset) > 0;
}

function hasNewerLines(snapshot) {
  if (!snapshot) return false;
  return snapshotNumber(snapshot.line_offset) + snapshotLineCount(snapshot) < snapshotNumber(snapshot.total_lines);
}

// Lines a terminal of `clientHeight` px shows at once, with a margin.
function terminalPageLines(clientHeight, rowHeight) {
  return Math.max(24, Math.ceil(snapshotNumber(clientHeight) / rowHeight) + 2);
}

function visibleLineCount(clientHeight, rowHeight) {
  return Math.max(INITIAL_TERMINAL_LINES, terminalPageLines(clientHeight, rowHeight) + 4);
}

// The `start_line` and `line_count` of a snapshot request. `stored` is the session's last accepted
// snapshot (or none); `expandUp` asks for a step of older lines above it, `follow` for the newest lines.
function snapshotRequestLines(stored, visibleLines, { expandUp = false, follow = false } = {}) {
  const storedCount = snapshotLineCount(stored);
  if (expandUp && hasOlderLines(stored)) {
    const currentStart = snapshotNumber(stored.line_offset);
    const currentCount = Math.max(storedCount, visibleLines);
    const prepend = Math.max(visibleLines, Math.min(PREPEND_TERMINAL_LINES, currentCount));
    const nextStart = Math.max(0, currentStart - prepend);
    return {
      start_line: nextStart,
      line_count: Math.min(MAX_TERMINAL_RENDER_LINES, currentCount + currentStart - nextStart),
    };
  }
  if (follow || !stored) return { start_line: null, line_count: visibleLines };
  return {
    start_line: Math.max(0, snapshotNumber(stored.line_offset)),
    line_count: Math.min(MAX_TERMINAL_RENDER_LINES, Math.max(storedCount, visibleLines)),
  };
}

// Whether an arriving snapshot replaces the stored one. Answers overtake each other: a tail snapshot
// must neither undo a scroll-back in flight nor pull down a reader of older lines.
//   history: the scroll-back request in flight ({requestedAt}) or none
//   followsBottom: whether the terminal follows the newest lines
// Gives {accept, giveUpHistory}: giveUpHistory ends a scroll-back wait that has lasted too long.
function snapshotAcceptance({ stored, incoming, history, followsBottom, now }) {
  const incomingOffset = snapshotNumber(incoming && incoming.line_offset);
  if (history && stored) {
    if (incomingOffset >= snapshotNumber(stored.line_offset)) {
      return { accept: false, giveUpHistory: now - snapshotNumber(history.requestedAt) > HISTORY_REPLY_PATIENCE_MS };
    }
    return { accept: true, giveUpHistory: false };
  }
  if (!history && stored && incomingOffset > snapshotNumber(stored.line_offset) && !followsBottom) {
    return { accept: false, giveUpHistory: false };
  }
  return { accept: true, giveUpHistory: false };
}

const FNV_OFFSET = 2166136261;

// One step of 32-bit FNV-1a: `value` (a 32-bit integer) mixed into `hash`.
function fnvStep(hash, value) {
  return Math.imul(hash ^ value, 16777619) >>> 0;
}

function fnvText(hash, text) {
  const value = String(text ?? "");
  for (let i = 0; i < value.length; i += 1) hash = fnvStep(hash, value.charCodeAt(i));
  return hash;
}

// 32-bit FNV-1a over the UTF-16 code units.
function terminalTextHash(text) {
  return fnvText(FNV_OFFSET, text);
}

// A colour as the drawing reads it: each channel's whole part, or a mark for none.
function fnvColour(hash, rgb) {
  if (!Array.isArray(rgb)) return fnvStep(hash, -1);
  for (let i = 0; i < 3; i += 1) hash = fnvStep(hash, Math.trunc(Number(rgb[i])) | 0);
  return hash;
}

// The cells as drawn: texts, colours and styles, line by line.
function terminalCellsHash(lines) {
  let hash = FNV_OFFSET;
  for (const line of Array.isArray(lines) ? lines : []) {
    const cells = line && Array.isArray(line.cells) ? line.cells : [];
    hash = fnvStep(hash, cells.length);
    for (const entry of cells) {
      const cell = entry || {};
      hash = fnvText(fnvStep(hash, 0), cell.text);
      hash = fnvColour(fnvColour(hash, cell.fg), cell.bg);
      hash = fnvStep(hash, (cell.bold ? 1 : 0) | (cell.italic ? 2 : 0) | (cell.underlined ? 4 : 0));
    }
  }
  return hash;
}

// What decides a redraw: the window, the size, the text and the cells' looks, so that a highlight that
// moves without a change of text (a menu's selection, a search hit) is drawn.
function terminalSnapshotSignature(snapshot) {
  if (!snapshot) return "";
  const text = String(snapshot.plain_text ?? "");
  return [snapshot.line_offset, snapshot.total_lines, snapshot.columns, snapshot.rows, snapshotLineCount(snapshot),
    text.length, terminalTextHash(text), terminalCellsHash(snapshot.lines)].join(":");
}
