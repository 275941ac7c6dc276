// A session whose program has ended stays in the workspace until it is closed. What is typed there still
// goes to the gateway, whose refusal the page shows: the reply names no session, so each such input is
// kept with its place in the order of replies (TerminalReplyOrder) until the reply at that place comes.
// The gateway may still take an input sent just as the program ended, and a refusal of another message
// is no refusal of the input.
const TerminalEndedPrograms = (() => {
  const AWAITED_LIMIT = 64;

  // Whether the session's program has ended, by its workspace window or its last view.
  function programEnded(windowEntry, view) {
    return Boolean((windowEntry && windowEntry.connected === false) || (view && view.connected === false));
  }

  // The sessions whose ended programs' inputs the gateway refused (`refused`), and the inputs to ended
  // programs whose replies are to come, {id, place}, in order. The page says what a refusal means in its
  // own words: the gateway's are a developer's ("failed to write to pty").
  function refusals() {
    const refused = new Set();
    let awaited = [];
    return {
      refused,
      // An input to the session's ended program went out, at `place` in the order of replies.
      inputSent(id, place) {
        awaited.push({ id, place });
        if (awaited.length > AWAITED_LIMIT) awaited.shift();
      },
      // The reply at `place` (null for none) came: an `error` that answers an input awaited marks its
      // session refused. Whether it did.
      replied(place, message) {
        if (place === null || place === undefined) return false;
        let answered = null;
        while (awaited.length > 0 && awaited[0].place <= place) {
          const input = awaited.shift();
          if (input.place === place) answered = input;
        }
        if (!answered || !message || message.type !== "error") return false;
        refused.add(answered.id);
        return true;
      },
      // Replies to a closed connection's inputs will never come.
      forgetAll() {
        awaited = [];
      },
      keepOnly(present) {
        awaited = awaited.filter((input) => present.has(input.id));
      },
    };
  }

  return {
    programEnded, refusals,
  };
})();
