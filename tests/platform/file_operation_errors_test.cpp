/*
 * Makes file operations fail in real ways and compares the whole error message of each. A
 * temporary folder supplies the obstacles: a folder where a file is wanted, a file where a folder
 * is wanted, a folder that can't be written to, and missing files. Each case wraps one operation
 * in a function that returns its error, and one loop at the end runs them all and checks the text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/backed_up_file.h"
#include "platform/make_folders.h"
#include "platform/new_file_writer.h"
#include "platform/temporary_folder.h"
#include "platform/text_file.h"
#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

namespace fs = std::filesystem;

// An operation that works against expectation yields an error reading "succeeded", so the case
// fails on its message and the error of a successful result is never asked for.
Error failure_of(const Result<void>& result) { return result ? Error("succeeded") : result.error(); }
template <class T>
Error failure_of(const Result<T>& result) {
  // Drops the value of results that carry one, so that cases of different result types fit the
  // same function signature.
  return result ? Error("succeeded") : result.error();
}

// A failed file operation names its file and the system's reason in the one message, for the pages
// and the log lines that show a message without its causes.
TEST(FileOperationErrors, NameTheFileAndTheSystemsReason) {
  test_support::TempDir dir;
  const fs::path folder = dir.path() / "a-folder";
  // Used as if it were a folder by the "below a file" cases: the system answers any path through a
  // regular file with "Not a directory".
  const fs::path file = dir.path() / "a-file";
  const fs::path read_only = dir.path() / "read-only";
  fs::create_directories(folder / "inside");
  fs::create_directories(read_only);
  std::ofstream(file) << "x";
  // Read and execute still let the folder be listed and entered, so what fails is the creation of
  // an entry in it.
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec);
  // The system lets the superuser write into a read-only folder.
  const bool permissions_hold = ::geteuid() != 0;

  struct Case {
    const char* what;
    // Run only by the loop, so a case that is skipped never touches the disk. The functions hold
    // the paths above by reference, which therefore must outlive the list.
    std::function<Error()> run;
    std::string message;
    bool needs_permissions = false;
  };
  const std::vector<Case> cases = {
      {"a write over a folder", [&] { return failure_of(write_file_atomically(folder, "x")); },
       "failed to write " + folder.string() + ": Is a directory"},
      {"a write below a file", [&] { return failure_of(write_file_atomically(file / "state.json", "x")); },
       "failed to write " + (file / "state.json").string() + ": Not a directory"},
      {"a write into a read-only folder",
       [&] { return failure_of(write_file_atomically(read_only / "state.json", "x", FileAccess::secret)); },
       "failed to write " + (read_only / "state.json").string() + ": Permission denied", true},
      {"a backed-up write over a folder",
       [&] {
         // Three paths go in, but the message names only the first, the file being replaced.
         return failure_of(replace_keeping_backup({folder, dir.path() / "a.bak", dir.path() / "a.tmp"}, "x"));
       },
       "failed to write " + folder.string() + ": Is a directory"},
      {"a backed-up write below a file",
       [&] {
         // Fails one step earlier than the case above: the parent, a-file, can't be made into a
         // folder, so the message says "create" and names the parent, not state.toml.
         return failure_of(
             replace_keeping_backup({file / "state.toml", file / "state.bak", file / "state.tmp"}, "x"));
       },
       "failed to create " + file.string() + ": Not a directory"},
      {"a new file below a file",
       [&] {
         // The naming function ignores its number and returns "note" each time, which makes the
         // path in the message predictable.
         return failure_of(write_new_file(
             file, [](unsigned) { return "note"; }, "x"));
       },
       "failed to write " + (file / "note").string() + ": Not a directory"},
      {"a new file in a read-only folder",
       [&] {
         // Same fixed name, but here the folder exists and refuses the new entry, so the reason is
         // the permission and not the path.
         return failure_of(write_new_file(
             read_only, [](unsigned) { return "note"; }, "x"));
       },
       "failed to write " + (read_only / "note").string() + ": Permission denied", true},
      {"a read of a folder", [&] { return failure_of(read_utf8_file(folder)); },
       "failed to read " + folder.string() + ": not a regular file"},
      {"a read of a missing file", [&] { return failure_of(read_file_bytes(dir.path() / "missing")); },
       "failed to read " + (dir.path() / "missing").string() + ": No such file or directory"},
      {"a read below a file", [&] { return failure_of(read_utf8_file(file / "x")); },
       "failed to read " + (file / "x").string() + ": Not a directory"},
      {"folders below a file", [&] { return failure_of(make_folders(file / "games")); },
       "failed to create " + (file / "games").string() + ": Not a directory"},
      {"a temporary folder below a file", [&] { return failure_of(TemporaryFolder::create(file, "work-")); },
       "failed to create a folder in " + file.string() + ": Not a directory"},
      {"a move of a missing file",
       [&] { return failure_of(move_file_aside(dir.path() / "missing", dir.path() / "aside")); },
       "failed to move " + (dir.path() / "missing").string() + " to " + (dir.path() / "aside").string() +
           ": No such file or directory"},
  };
  for (const Case& c : cases) {
    // As the superuser these writes would succeed and the case would fail with "succeeded".
    if (c.needs_permissions && !permissions_hold) continue;
    const Error error = c.run();
    EXPECT_EQ(error.message(), c.message) << c.what;
    EXPECT_EQ(error.cause(), nullptr) << c.what << ": the reason is in the message";
  }
  // Deleting a folder's entries needs write permission on it, so that is given back before the
  // test ends. The checks in the loop don't return early, so this line is reached even when a case
  // fails.
  fs::permissions(read_only, fs::perms::owner_all);
}

}  // namespace
}  // namespace brovanthe::platform
