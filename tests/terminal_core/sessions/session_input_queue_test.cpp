#include "terminal_core/sessions/session_input_queue.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/pty_test_support.h"
#include "test_support/eventually.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using platform::test::OutputCollector;
using platform::test::shell_command;
using test_support::eventually;

constexpr auto kStallLimit = 200ms;
constexpr auto kQueuePatience = 10s;

// `script` on a fresh pty whose input goes through a queue; writes stall for
// at most `stall_limit`, or until `program_closing` is raised.
struct QueuedProgram {
  explicit QueuedProgram(const std::string& script, std::chrono::milliseconds stall_limit = kStallLimit,
                         const platform::StopFlag* program_closing = nullptr) {
    auto pty = platform::Pty::open({80, 24});
    auto writer = pty->take_writer(stall_limit);
    auto reader = pty->clone_reader();
    auto slave = pty->take_slave();
    auto probe = slave.duplicate();
    auto started = platform::ChildProcess::spawn(shell_command(script), "/", std::move(slave));
    EXPECT_TRUE(writer && reader && probe && started);
    slave_probe = std::move(*probe);
    output = std::make_unique<OutputCollector>(std::move(*reader));
    child.emplace(std::move(*started));
    auto started_queue = SessionInputQueue::start(std::move(*writer), program_closing);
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
const std::string kAbandoned =
    "first: failed to write to pty: the input was abandoned: its program is being ended";
// Far beyond any wait of these tests: a write that ends sooner did not wait for its stall limit.
constexpr auto kLongStallLimit = 10min;

TEST(SessionInputQueue, WritesReachTheProgramInTheOrderSubmitted) {
  QueuedProgram program("read a; read b; read c; echo \"got $a$b$c\"; sleep 100");
  Outcomes outcomes;
  for (const char* line : {"1\n", "2\n", "3\n"}) program.queue->submit(line, outcomes.record(line));
  EXPECT_TRUE(program.output->wait_for_text("got 123")) << program.output->text();
  EXPECT_TRUE(eventually([&] { return outcomes.reported().size() == 3; }, kQueuePatience));
  EXPECT_EQ(outcomes.reported(), (std::vector<std::string>{"1\n: written", "2\n: written", "3\n: written"}));
  EXPECT_TRUE(program.queue->write("more\n").ok());
}

TEST(SessionInputQueue, AProgramThatReadsNothingStallsOnlyItsQueueUntilTheLimit) {
  QueuedProgram program(kReadsNothing);
  ASSERT_TRUE(program.output->wait_for_text("ready"));
  Outcomes outcomes;
  program.queue->submit(std::string(1 << 20, 'x'), outcomes.record("first"));
  program.queue->submit("y", outcomes.record("second"));
  ASSERT_TRUE(eventually([&] { return outcomes.reported().size() == 2; }, kQueuePatience));
  EXPECT_EQ(outcomes.reported().front(), kStalled);
}

// Submitting never waits for the program: with a stall limit far beyond the test, both submits return
// while the first write still waits for the program to read, and neither has an outcome yet.
TEST(SessionInputQueue, SubmittingReturnsWhileTheWriteWaitsForTheProgram) {
  QueuedProgram program(kReadsNothing, kLongStallLimit);
  ASSERT_TRUE(program.output->wait_for_text("ready"));
  Outcomes outcomes;
  program.queue->submit(std::string(1 << 20, 'x'), outcomes.record("first"));
  program.queue->submit("y", outcomes.record("second"));
  EXPECT_EQ(outcomes.reported(), std::vector<std::string>{});
  EXPECT_TRUE(eventually([&] { return program.unread_input() > 0; }, kQueuePatience))
      << "the first write has begun";
  EXPECT_EQ(outcomes.reported(), std::vector<std::string>{});
  // Ended here rather than by the stall limit: the writer lets go of its writes before the test ends.
  program.queue->stop();
  EXPECT_TRUE(eventually([&] { return outcomes.reported().size() == 2; }, kQueuePatience));
}

TEST(SessionInputQueue, StopFailsWritesNotStartedAndEveryLaterOne) {
  QueuedProgram program(kReadsNothing, kLongStallLimit);
  ASSERT_TRUE(program.output->wait_for_text("ready"));
  Outcomes outcomes;
  program.queue->submit(std::string(1 << 20, 'x'), outcomes.record("first"));
  ASSERT_TRUE(
      eventually([&] { return program.unread_input() > 0; }, kQueuePatience));  // the first write has begun
  program.queue->submit("y", outcomes.record("waiting"));
  program.queue->stop();
  program.queue->submit("z", outcomes.record("late"));
  ASSERT_TRUE(eventually([&] { return outcomes.reported().size() == 3; }, kQueuePatience));
  const auto reported = outcomes.reported();
  EXPECT_EQ(reported[0], "late" + kClosed);  // refused on the submitting thread
  EXPECT_EQ(reported[1], kAbandoned);        // the write in progress stops waiting for the program
  EXPECT_EQ(reported[2], "waiting" + kClosed);
}

// The program's close ends the sessions only after the work that waits on their input: that
// work must not wait for the writer's stall limit.
TEST(SessionInputQueue, TheProgramsCloseAbandonsAWriteThatWaitsForTheProgramToRead) {
  platform::StopFlag program_closing;
  QueuedProgram program(kReadsNothing, kLongStallLimit, &program_closing);
  ASSERT_TRUE(program.output->wait_for_text("ready"));
  Outcomes outcomes;
  program.queue->submit(std::string(1 << 20, 'x'), outcomes.record("first"));
  ASSERT_TRUE(eventually([&] { return program.unread_input() > 0; }, kQueuePatience));
  program_closing.raise();
  ASSERT_TRUE(eventually([&] { return !outcomes.reported().empty(); }, kQueuePatience));
  EXPECT_EQ(outcomes.reported(), std::vector<std::string>{kAbandoned});
}

const std::string kReply = "\x1b[1;1R";

TEST(SessionInputQueue, AReplyWaitsForTheWriteInProgress) {
  constexpr std::size_t kPasteSize = 512 * 1024;  // far more than the terminal buffers
  test_support::TempDir folder;
  const auto received = folder.path() / "received";
  const auto go = folder.path() / "go";
  // Reads nothing until told, so the paste is still being written when the reply comes.
  QueuedProgram program(
      "stty raw -echo; echo ready; until [ -e '" + go.string() + "' ]; do sleep 0.01; done; head -c " +
          std::to_string(kPasteSize + kReply.size()) + " > '" + received.string() + "'; echo done; sleep 100",
      kQueuePatience);
  ASSERT_TRUE(program.output->wait_for_text("ready"));
  Outcomes outcomes;
  program.queue->submit(std::string(kPasteSize, 'x'), outcomes.record("paste"));
  ASSERT_TRUE(eventually([&] { return program.unread_input() > 0; }, kQueuePatience));
  program.queue->reply_sender().send(kReply);
  std::ofstream(go) << "";

  ASSERT_TRUE(program.output->wait_for_text("done")) << program.output->text();
  EXPECT_EQ(outcomes.reported(), std::vector<std::string>{"paste: written"});
  std::ifstream file(received, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes, std::string(kPasteSize, 'x') + kReply);
}

TEST(SessionInputQueue, RepliesToAProgramThatReadsNothingAreDroppedWithoutHoldingItsInput) {
  // Input writes held behind the replies would wait for this long, far beyond the test's patience.
  QueuedProgram program(kReadsNothing, kLongStallLimit);
  ASSERT_TRUE(program.output->wait_for_text("ready"));
  std::string replies;
  while (replies.size() + kReply.size() <= SessionInputQueue::kPendingReplyLimit) replies += kReply;
  const auto sender = program.queue->reply_sender();
  // Far more than the terminal holds: the later replies find it full.
  auto rounds = std::async(std::launch::async, [&] {
    for (int round = 0; round < 40; ++round) {
      sender.send(replies);
      if (!program.queue->write("").ok()) return round;
    }
    return -1;
  });
  const bool finished = rounds.wait_for(kQueuePatience) == std::future_status::ready;
  // Abandons an input write held behind the replies, so that the rounds end.
  if (!finished) program.queue->stop();
  ASSERT_TRUE(finished) << "an input write waits behind the replies";
  EXPECT_EQ(rounds.get(), -1) << "the round whose input write failed";
}

}  // namespace
}  // namespace brovanthe
