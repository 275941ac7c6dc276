#include <gtest/gtest.h>

#include <string>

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
  ASSERT_TRUE(run->writer.flush().ok());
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
