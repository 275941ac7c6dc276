#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/pty.h"
#include "pty_test_support.h"

namespace brovanthe::platform::test {
namespace {

TEST(PtyOutput, PrintedBytesAreReadAndThenTheOutputEnds) {
  auto run = start_on_pty(shell_command("printf hi"));
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->output.wait_for_end()) << run->output.text();
  EXPECT_EQ(run->output.text(), "hi");
  EXPECT_EQ(run->output.read_error(), std::nullopt) << "the end of output is not a read error";
}

TEST(PtyInput, WrittenBytesAreEchoedAndReachTheChild) {
  auto run = start_on_pty(LaunchSpec{"cat", {}, {}});
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->writer.write_all("ping\n").ok());
  // Once from the terminal's echo, once from cat.
  EXPECT_TRUE(run->output.wait_for_text("ping\r\nping\r\n")) << run->output.text();
  ASSERT_TRUE(run->writer.write_all("\x04").ok());
  EXPECT_TRUE(run->output.wait_for_end()) << "end of file on input ends cat";
}

TEST(PtyInput, WritingAfterTheChildIsGoneRaisesNoSignal) {
  auto run = start_on_pty(LaunchSpec{"true", {}, {}});
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->output.wait_for_end());
  // Kernels differ: some refuse with EIO, others take the bytes and drop them.
  auto written = run->writer.write_all("late input\n");
  if (!written.ok()) {
    EXPECT_EQ(written.error().message(), "Input/output error");
  }
}

TEST(PtyResize, TheChildSeesEachNewSize) {
  auto run = start_on_pty(shell_command("while read line; do stty size; done"), "/", {120, 32});
  ASSERT_TRUE(run);
  struct Case {
    const char* name;
    PtySize size;
    const char* stty_size;
  };
  const Case cases[] = {
      {"resized", {100, 40}, "40 100\r\n"},
      {"smallest", {1, 1}, "1 1\r\n"},
      {"largest 16-bit", {65535, 65535}, "65535 65535\r\n"},
  };
  ASSERT_TRUE(run->writer.write_all("\n").ok());
  ASSERT_TRUE(run->output.wait_for_text("32 120\r\n")) << "size given at open: " << run->output.text();
  for (const Case& c : cases) {
    ASSERT_TRUE(run->pty.resize(c.size).ok()) << c.name;
    ASSERT_TRUE(run->writer.write_all("\n").ok()) << c.name;
    EXPECT_TRUE(run->output.wait_for_text(c.stty_size)) << c.name << ": " << run->output.text();
  }
}

TEST(PtyHandles, ReaderOutlivesThePtyAndTheWriter) {
  auto run = start_on_pty(shell_command("read x; printf 'got %s' \"$x\""));
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->writer.write_all("it\n").ok());
  { Pty closed = std::move(run->pty); }
  { PtyWriter closed = std::move(run->writer); }

  ASSERT_TRUE(run->output.wait_for_end()) << run->output.text();
  EXPECT_NE(run->output.text().find("got it"), std::string::npos) << run->output.text();
}

}  // namespace
}  // namespace brovanthe::platform::test

namespace brovanthe::platform::test {
namespace {

// A child in raw mode that takes the first bytes of its input, says "taken" and then reads nothing
// more: the terminal keeps what the program does not read (a line editor would drop it), so the
// queue fills.
struct ChildThatStopsReading {
  explicit ChildThatStopsReading(std::chrono::milliseconds stall_limit) {
    auto pty = Pty::open({80, 24});
    EXPECT_TRUE(pty);
    auto taken_writer = pty->take_writer(stall_limit);
    auto spawned = ChildProcess::spawn(
        shell_command("stty raw -echo; echo raw; head -c 1 >/dev/null; echo taken; sleep 100"), "/",
        pty->take_slave());
    auto reader = pty->clone_reader();
    EXPECT_TRUE(taken_writer && spawned && reader);
    writer.emplace(std::move(*taken_writer));
    output.emplace(std::move(*reader));
    child.emplace(std::move(*spawned));
    EXPECT_TRUE(output->wait_for_text("raw")) << output->text();
  }

  std::optional<PtyWriter> writer;
  std::optional<OutputCollector> output;
  std::optional<ChildProcess> child;  // destroyed first: killing it ends the output the collector waits for
};

// Far more than the terminal's input queue holds.
const std::string kLongInput(1 << 20, 'x');

TEST(PtyInput, AChildThatStopsReadingFailsTheWriteAfterTheStallLimit) {
  ChildThatStopsReading run(std::chrono::milliseconds(200));
  auto written = run.writer->write_all(kLongInput);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message(), "the program has not read its input for 200 ms");
}

TEST(PtyInput, AStalledWriteEndsWhenTheChildSideCloses) {
  ChildThatStopsReading run(std::chrono::seconds(60));
  std::thread killer([&] {
    // The write has begun, and the rest of it waits for a program that reads no more.
    EXPECT_TRUE(run.output->wait_for_text("taken")) << run.output->text();
    (void)run.child->kill_and_reap();
  });
  // Long before the stall limit: a queue nobody will ever read fails the write.
  auto written = run.writer->write_all(kLongInput);
  killer.join();
  ASSERT_FALSE(written.ok());
  EXPECT_THAT(written.error().message(),
              ::testing::AnyOf("the program's terminal is closed", "Input/output error"));
}

// A child on a pty whose output is read up to the "started" that `command`
// prints; then the child stays silent and keeps the pty's child side open.
struct SilentChild {
  explicit SilentChild(const std::string& command) {
    auto pty = Pty::open({80, 24});
    EXPECT_TRUE(pty);
    auto cloned = pty->clone_reader();
    EXPECT_TRUE(cloned);
    reader.emplace(std::move(*cloned));
    auto handle = reader->stop_handle();
    EXPECT_TRUE(handle);
    stop.emplace(std::move(*handle));
    auto spawned = ChildProcess::spawn(shell_command(command), "/", pty->take_slave());
    EXPECT_TRUE(spawned);
    child.emplace(std::move(*spawned));
    std::string seen;
    while (seen.find("started\r\n") == std::string::npos) {
      auto count = reader->read(buffer);
      if (!count || *count == 0) break;
      seen.append(buffer.data(), *count);
    }
    EXPECT_NE(seen.find("started\r\n"), std::string::npos) << seen;
  }

  std::array<char, 256> buffer;
  std::optional<PtyReader> reader;
  std::optional<PtyReadStop> stop;
  std::optional<ChildProcess> child;
};

TEST(PtyOutput, ARaisedStopEndsAReadThatAnotherProcessKeepsOpen) {
  // The background sleep keeps the child side open after the shell is gone.
  SilentChild run("sleep 100 & echo started");
  ASSERT_TRUE(run.child->kill_and_reap().ok());
  run.stop->raise();
  auto count = run.reader->read(run.buffer);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(*count, 0u);
}

TEST(PtyOutput, AReadOfWaitingOutputNeverBlocks) {
  // A blocking read would wait for good.
  SilentChild run("echo started; sleep 100");
  auto nothing = run.reader->read_waiting(run.buffer);
  ASSERT_TRUE(nothing.ok());
  EXPECT_EQ(*nothing, std::nullopt);
  run.stop->raise();
  auto ended = run.reader->read_waiting(run.buffer);
  ASSERT_TRUE(ended.ok());
  EXPECT_EQ(*ended, std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace brovanthe::platform::test
