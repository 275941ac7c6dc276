#include "terminal_core/session_input_queue.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/pty_test_support.h"
#include "test_support/eventually.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using platform::test::OutputCollector;
using platform::test::shell_command;
using test_support::eventually;

constexpr auto kStallLimit = 200ms;
constexpr auto kPatience = 10s;

// `script` on a fresh pty whose input goes through a queue; writes stall for
// at most kStallLimit.
struct QueuedProgram {
  explicit QueuedProgram(const std::string& script) {
    auto pty = platform::Pty::open({80, 24});
    auto writer = pty->take_writer(kStallLimit);
    auto reader = pty->clone_reader();
    auto slave = pty->take_slave();
    auto probe = slave.duplicate();
    auto started = platform::ChildProcess::spawn(shell_command(script), "/", std::move(slave));
    EXPECT_TRUE(writer && reader && probe && started);
    slave_probe = std::move(*probe);
    output = std::make_unique<OutputCollector>(std::move(*reader));
    child.emplace(std::move(*started));
    auto started_queue = SessionInputQueue::start(std::move(*writer));
    EXPECT_TRUE(started_queue);
    queue.emplace(std::move(*started_queue));
  }
  ~QueuedProgram() {
    queue->stop();
    slave_probe.reset();
    child.reset();  // killing it ends the output the collector waits for
  }

  // Bytes written but not yet read by the program.
  int unread_input() const {
    int count = 0;
    return ::ioctl(slave_probe.get(), FIONREAD, &count) == 0 ? count : -1;
  }

  std::unique_ptr<OutputCollector> output;
  std::optional<platform::ChildProcess> child;
  std::optional<SessionInputQueue> queue;
  platform::UniqueFd slave_probe;
};

// In raw mode the terminal keeps what the program does not read, so a large
// write fills the input queue and stalls.
constexpr const char* kReadsNothing = "stty raw -echo; echo ready; sleep 100";

// The outcomes of writes, in the order they were reported.
class Outcomes {
 public:
  SessionInputQueue::Done record(std::string name) {
    return [this, name](Result<void> outcome) {
      std::lock_guard lock(mutex_);
      reported_.push_back(name + ": " + (outcome ? "written" : outcome.error().chain()));
    };
  }
  std::vector<std::string> reported() const {
    std::lock_guard lock(mutex_);
    return reported_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> reported_;
};

const std::string kStalled = "first: failed to write to pty: the program has not read its input for 200 ms";
const std::string kClosed = ": failed to write to pty: the session is closed";

TEST(SessionInputQueue, WritesReachTheProgramInTheOrderSubmitted) {
  QueuedProgram program("read a; read b; read c; echo \"got $a$b$c\"; sleep 100");
  Outcomes outcomes;
  for (const char* line : {"1\n", "2\n", "3\n"}) program.queue->submit(line, outcomes.record(line));
  EXPECT_TRUE(program.output->wait_for_text("got 123")) << program.output->text();
  EXPECT_TRUE(eventually([&] { return outcomes.reported().size() == 3; }, kPatience));
  EXPECT_EQ(outcomes.reported(), (std::vector<std::string>{"1\n: written", "2\n: written", "3\n: written"}));
  EXPECT_TRUE(program.queue->write("more\n").ok());
}

TEST(SessionInputQueue, AProgramThatReadsNothingStallsOnlyItsQueueUntilTheLimit) {
  QueuedProgram program(kReadsNothing);
  ASSERT_TRUE(program.output->wait_for_text("ready"));
  Outcomes outcomes;
  const auto before = std::chrono::steady_clock::now();
  program.queue->submit(std::string(1 << 20, 'x'), outcomes.record("first"));
  program.queue->submit("y", outcomes.record("second"));
  // Submitting never waits for the program.
  EXPECT_LT(std::chrono::steady_clock::now() - before, kStallLimit);
  ASSERT_TRUE(eventually([&] { return outcomes.reported().size() == 2; }, kPatience));
  EXPECT_EQ(outcomes.reported().front(), kStalled);
}

TEST(SessionInputQueue, StopFailsWritesNotStartedAndEveryLaterOne) {
  QueuedProgram program(kReadsNothing);
  ASSERT_TRUE(program.output->wait_for_text("ready"));
  Outcomes outcomes;
  program.queue->submit(std::string(1 << 20, 'x'), outcomes.record("first"));
  ASSERT_TRUE(eventually([&] { return program.unread_input() > 0; }, kPatience));  // the first write has begun
  program.queue->submit("y", outcomes.record("waiting"));
  program.queue->stop();
  program.queue->submit("z", outcomes.record("late"));
  ASSERT_TRUE(eventually([&] { return outcomes.reported().size() == 3; }, kPatience));
  const auto reported = outcomes.reported();
  EXPECT_EQ(reported[0], "late" + kClosed);  // refused on the submitting thread
  EXPECT_EQ(reported[1], kStalled);          // the write in progress ends by its own limit
  EXPECT_EQ(reported[2], "waiting" + kClosed);
}

}  // namespace
}  // namespace brovanthe
