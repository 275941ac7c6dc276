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

  // The sessions of the inputs sent to ended programs whose replies are to come, oldest first.
  function awaitedReplies() {
    let awaited = [];
    return {
      inputSent(id) {
        awaited.push(id);
        if (awaited.length > AWAITED_LIMIT) awaited.shift();
      },
      // The gateway took an input: the oldest one awaiting its reply has had it.
      acknowledged() {
        awaited.shift();
      },
      // The gateway refused an input: the session of the oldest one awaiting its reply, or undefined
      // when none awaits (the error was another message's).
      refused() {
        return awaited.shift();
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
    ENDED_LABEL, INPUT_ACK, programEnded, awaitedReplies,
  };
})();
