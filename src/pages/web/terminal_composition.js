// Where an input method's text goes, on both pages: the session the composition began in, whichever
// session has the keys by the time it is committed. An input method may commit without ending the
// composition (the text arrives as an insertion while it is open); its end then sends nothing more.
const TerminalComposition = (() => {
  // A composition record for one text input.
  function composition() {
    let began = null;
    let open = false;
    let committed = false;
    return {
      begin(id) {
        began = id;
        open = true;
        committed = false;
      },
      // The session text inserted now goes to: the open composition's, else `active`.
      insertionTarget(active) {
        if (!open) return active;
        open = false;
        committed = true;
        return began;
      },
      // The session the text that ends the composition goes to; null when the composition was committed
      // already.
      end(active) {
        const id = committed ? null : open ? began : active;
        began = null;
        open = false;
        committed = false;
        return id;
      },
    };
  }

  return {
    composition,
  };
})();
