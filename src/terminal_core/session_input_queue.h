#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/pty_writer.h"

namespace brovanthe {

// A session's input, written to its pty on a thread of its own in the order
// submitted. A program that reads nothing stalls only this queue (each write
// gives up after the writer's stall limit), never the submitting thread.
class SessionInputQueue {
 public:
  // Called exactly once per submitted write, on the queue's thread (or on the
  // submitting thread when the queue has stopped). Must not throw.
  using Done = std::function<void(Result<void>)>;

  // Fails when the thread cannot be started.
  static Result<SessionInputQueue> start(platform::PtyWriter writer);

  SessionInputQueue(SessionInputQueue&&) noexcept = default;
  SessionInputQueue& operator=(SessionInputQueue&&) noexcept = default;
  ~SessionInputQueue();

  void submit(std::string bytes, Done done);
  // Waits for the write's outcome.
  Result<void> write(std::string bytes);
  // Writes not yet started fail; one in progress ends by the writer's own
  // limit, or sooner once the child is gone. The thread then ends by itself.
  void stop();

 private:
  struct State;
  static void run(std::shared_ptr<State> state);
  explicit SessionInputQueue(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace brovanthe
