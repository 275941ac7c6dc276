/*
 * Starts real children on fresh ptys and checks what they receive, or the error when they cannot
 * start. The successful starts go through start_on_pty and compare the whole output only after it
 * has ended, since text taken earlier could be incomplete. The failing starts call
 * ChildProcess::spawn directly, because start_on_pty turns a failed spawn into a test failure and
 * returns null.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/child_process.h"
#include "platform/pty.h"
#include "pty_test_support.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe::platform::test {
namespace {

void write_file(const std::filesystem::path& path, const std::string& contents, mode_t mode) {
  // The temporary stream is closed at the end of this statement, so the contents are written out
  // before the mode changes and no open write handle makes Linux refuse to execute the script.
  std::ofstream(path) << contents;
  ::chmod(path.c_str(), mode);
}

TEST(ChildSpawn, TheChildGetsTheOverlayOverTheInheritedEnvironment) {
  // With all three locale variables unset, the C.UTF-8 expected for LANG cannot have come from the
  // machine that runs the test.
  test_support::ScopedEnv env({{"LC_ALL", std::nullopt},
                               {"LC_CTYPE", std::nullopt},
                               {"LANG", std::nullopt},
                               {"BROVANTHE_INHERITED", "kept"}});
  LaunchSpec launch_spec =
      shell_command(R"(printf '%s|%s|%s|%s|%s|%s' "$TERM" "$COLORTERM" "$LANG" "$FOO" "$BAR" )"
                    R"("$BROVANTHE_INHERITED")");
  // FOO is given twice and the later value wins; TERM is given as dumb, yet the child must still
  // see xterm-256color.
  launch_spec.env = {{"FOO", "first"}, {"BAR", "x"}, {"FOO", "second"}, {"TERM", "dumb"}};
  auto run = start_on_pty(launch_spec);
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->output.wait_for_end());
  EXPECT_EQ(run->output.text(), "xterm-256color|truecolor|C.UTF-8|second|x|kept");
}

TEST(ChildSpawn, TheProgramIsFoundOnTheOverlayPath) {
  test_support::TempDir dir;
  std::filesystem::create_directory(dir.path() / "first");
  std::filesystem::create_directory(dir.path() / "second");
  // Mode 0644 makes this earlier match unusable: the search has to pass over it and go on to the
  // second folder instead of stopping with a permission error.
  write_file(dir.path() / "first" / "greet", "#!/bin/sh\nprintf 'wrong'\n", 0644);
  write_file(dir.path() / "second" / "greet", "#!/bin/sh\nprintf 'hello %s' \"$1\"\n", 0755);
  std::string path =
      (dir.path() / "first").string() + ":" + (dir.path() / "second").string() + ":/usr/bin:/bin";

  auto run = start_on_pty(LaunchSpec{"greet", {"world"}, {{"PATH", path}}});
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->output.wait_for_end());
  EXPECT_EQ(run->output.text(), "hello world");
}

TEST(ChildSpawn, TheChildStartsInTheWorkingFolder) {
  test_support::TempDir dir;
  auto run = start_on_pty(LaunchSpec{"pwd", {"-P"}, {}}, dir.path());
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->output.wait_for_end());
  // `pwd -P` prints the path with symbolic links resolved, so the expected path is made canonical
  // too; the terminal turns the newline into "\r\n".
  EXPECT_EQ(run->output.text(), std::filesystem::canonical(dir.path()).string() + "\r\n");
}

TEST(ChildSpawn, FailuresSayWhyAndLeaveNoChild) {
  test_support::TempDir dir;
  write_file(dir.path() / "notes.txt", "not a program\n", 0644);
  const std::string not_executable = (dir.path() / "notes.txt").string();
  const std::string missing_folder = (dir.path() / "missing").string();
  struct Case {
    const char* name;
    LaunchSpec launch_spec;
    std::string folder;
    std::string message;
    // Empty when the error is expected to have no underlying cause.
    std::string cause;
  };
  const Case cases[] = {
      {"program not on the PATH",
       {"brovanthe-no-such-program", {}, {{"PATH", dir.path().string()}}},
       "/",
       "program `brovanthe-no-such-program` not found on PATH",
       ""},
      {"file that is not executable",
       {not_executable, {}, {}},
       "/",
       "cannot execute " + not_executable,
       "Permission denied"},
      {"missing working folder",
       {"true", {}, {}},
       missing_folder,
       "cannot enter working folder " + missing_folder,
       "No such file or directory"},
      {"invalid environment name",
       {"true", {}, {{"A=B", "1"}}},
       "/",
       "invalid environment variable name `A=B`",
       ""},
      {"argument with a NUL byte",
       {"true", {"ok", std::string("a\0b", 3)}, {}},
       "/",
       "argument 2 holds a NUL byte",
       ""},
  };
  for (const Case& c : cases) {
    auto pty = Pty::open({80, 24});
    ASSERT_TRUE(pty.ok()) << c.name;
    auto child = ChildProcess::spawn(c.launch_spec, c.folder, pty->take_slave());
    ASSERT_FALSE(child.ok()) << c.name;
    EXPECT_EQ(child.error().message(), c.message) << c.name;
    EXPECT_EQ(child.error().cause() ? child.error().cause()->message() : "", c.cause) << c.name;
    // The check covers every child of this process, so a child left by an earlier case would fail
    // it as well.
    EXPECT_TRUE(no_children_left()) << c.name << ": the failed child was not reaped";
  }
}

}  // namespace
}  // namespace brovanthe::platform::test
