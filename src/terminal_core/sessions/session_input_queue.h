#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/pty_writer.h"
#include "platform/stop_flag.h"

namespace brovanthe {

// A session's input, written to its pty on a thread of its own in the order
// submitted. A program that reads nothing stalls only this queue (each write
// gives up after the writer's stall limit, or once the session or the program
// closes), never the submitting thread.
//
// The terminal's answers to the program's queries go the same way, written
// between two writes (never inside one, so a paste stays whole), ahead of the
// writes still waiting.
class SessionInputQueue {
  struct State;

 public:
  // Called exactly once per submitted write, on the queue's thread (or on the
  // submitting thread when the queue has stopped). Must not throw.
  using Done = std::function<void(Result<void>)>;

  // Answers waiting to be written; later ones are dropped.
  static constexpr std::size_t kPendingReplyLimit = 4096;
  // Answers the program does not take within this long are dropped: a program
  // that reads nothing must not hold its input back.
  static constexpr std::chrono::milliseconds kReplyStallLimit{50};

  // Hands answers to the queue from the session's reader thread. Never waits
  // and keeps nothing of the queue alive; answers for a stopped queue are dropped.
  class ReplySender {
   public:
    // `replies` holds whole answers; they are queued all or none.
    void send(std::string_view replies) const;

   private:
    friend class SessionInputQueue;
    explicit ReplySender(std::weak_ptr<State> state) : state_(std::move(state)) {}
    std::weak_ptr<State> state_;
  };

  // Fails when the thread cannot be started. Once `program_closing` is raised,
  // a write waiting for the program to read is abandoned; none: only the
  // writer's stall limit ends it. It outlives the queue's thread.
  static Result<SessionInputQueue> start(platform::PtyWriter writer,
                                         const platform::StopFlag* program_closing);

  SessionInputQueue(SessionInputQueue&&) noexcept = default;
  SessionInputQueue& operator=(SessionInputQueue&&) noexcept = default;
  ~SessionInputQueue();

  void submit(std::string bytes, Done done);
  // Waits for the write's outcome.
  Result<void> write(std::string bytes);
  ReplySender reply_sender() const { return ReplySender(state_); }
  // Writes not yet started fail; one in progress is abandoned where it waits
  // for the program to read. The thread then ends by itself.
  void stop();

 private:
  static void run(std::shared_ptr<State> state);
  explicit SessionInputQueue(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace brovanthe
