// A session whose program has ended stays in the workspace until it is closed. What is typed there still
// goes to the gateway, whose refusal the page shows: the reply names no session, so the sessions of such
// inputs are kept in order until their replies come. Each input gets one reply, an `ack` or an `error`:
// the gateway may still take an input sent just as the program ended, and its ack must take its place off
// the queue lest a later, unrelated error land on that session.
const TerminalEndedPrograms = (() => {
  const ENDED_LABEL = "断开";
  const INPUT_ACK = "input sent";
  const AWAITED_LIMIT = 64;

  // Whether the session's program has ended, by its workspace window or its last snapshot.
  function programEnded(windowEntry, snapshot) {
    return Boolean((windowEntry && windowEntry.connected === false) || (snapshot && snapshot.connected === false));
  }

  // The gateway's refusals of inputs to ended programs, per session (`notices`, session id -> its
  // text), and the sessions of the inputs whose replies are to come, oldest first.
  function refusals() {
    const notices = new Map();
    let awaited = [];
    return {
      notices,
      inputSent(id) {
        awaited.push(id);
        if (awaited.length > AWAITED_LIMIT) awaited.shift();
      },
      // The gateway took an input: the oldest one awaiting its reply has had it.
      acknowledged() {
        awaited.shift();
      },
      // The gateway's `error` text, kept for the session of the oldest input awaiting its reply; false
      // when none awaits (the error was another message's).
      refused(text) {
        const id = awaited.shift();
        if (!id) return false;
        notices.set(id, String(text ?? ""));
        return true;
      },
      // Replies to a closed connection's inputs will never come.
      forgetAll() {
        awaited = [];
      },
      keepOnly(present) {
        awaited = awaited.filter((id) => present.has(id));
      },
    };
  }

  return {
    ENDED_LABEL, INPUT_ACK, programEnded, refusals,
  };
})();
