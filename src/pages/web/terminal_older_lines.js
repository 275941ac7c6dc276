// How long both pages wait for the answer to a request for a session's older lines. One request is out
// per session at a time; an answer lost with a connection would otherwise keep the session from being
// watched again, and hold off its newest lines on the desktop. A slow answer that comes after is still
// drawn, as any view is.
const TerminalOlderLines = (() => {
  const PATIENCE_MS = 3000;

  // Whether a request made at `requestedAt` (ms, as Date.now gives) still awaits its answer at `now`.
  function awaited(requestedAt, now) {
    if (typeof requestedAt !== "number" || !Number.isFinite(requestedAt)) return false;
    return now - requestedAt < PATIENCE_MS;
  }

  return { PATIENCE_MS, awaited };
})();
