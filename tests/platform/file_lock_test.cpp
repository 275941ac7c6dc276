#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

// flock locks belong to an open file: a second open in this process stands for another process.
TEST(FileLockTest, TryAcquireTakesOnlyAFreeLock) {
  test_support::TempDir dir;
  const auto file = dir.path() / "data.lock";
  {
    auto held = FileLock::try_acquire(file);
    ASSERT_TRUE(held.ok()) << held.error().chain();
    ASSERT_TRUE(held->has_value());

    auto second = FileLock::try_acquire(file);
    ASSERT_TRUE(second.ok()) << second.error().chain();
    EXPECT_FALSE(second->has_value()) << "taken while held";
  }
  auto after_release = FileLock::try_acquire(file);
  ASSERT_TRUE(after_release.ok());
  EXPECT_TRUE(after_release->has_value());
}

// flock needs no write access: whatever stands in the lock file's place and can be read still
// locks, or two processes would each go on as if alone.
TEST(FileLockTest, ALockFileThatCannotBeWrittenStillLocks) {
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path& file);
  };
  const Case cases[] = {
      {"a folder of that name",
       [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
      {"a read-only file",
       [](const std::filesystem::path& file) {
         std::ofstream{file};
         std::filesystem::permissions(file, std::filesystem::perms::owner_read);
       }},
  };
  for (const Case& c : cases) {
    test_support::TempDir dir;
    const auto file = dir.path() / "data.lock";
    c.make(file);
    auto held = FileLock::try_acquire(file);
    ASSERT_TRUE(held.ok()) << c.name << ": " << held.error().chain();
    EXPECT_TRUE(held->has_value()) << c.name;
    auto second = FileLock::try_acquire(file);
    ASSERT_TRUE(second.ok()) << c.name << ": " << second.error().chain();
    EXPECT_FALSE(second->has_value()) << c.name << ": taken while held";
    auto waited = std::async(std::launch::async, [&] { return FileLock::acquire(file).ok(); });
    held->reset();
    EXPECT_TRUE(waited.get()) << c.name << ": the waiting caller takes it once released";
  }
}

// The reason is the one of opening it to write, the first try. A symbolic link is never followed:
// the lock file would be created, or another file locked, wherever it points.
TEST(FileLockTest, TryAcquireFailsNamingTheLockFileWhenItCannotBeOpenedAtAll) {
  test_support::TempDir dir;
  const auto missing_folder = dir.path() / "missing" / "data.lock";
  const auto loop = dir.path() / "loop.lock";
  std::filesystem::create_symlink(loop, loop);
  const auto to_nothing = dir.path() / "to-nothing.lock";
  std::filesystem::create_symlink(dir.path() / "nothing", to_nothing);
  const auto to_a_file = dir.path() / "to-a-file.lock";
  std::ofstream{dir.path() / "a-file"};
  std::filesystem::create_symlink(dir.path() / "a-file", to_a_file);
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {missing_folder, "No such file or directory"},
      {loop, "a symbolic link stands in its place"},
      {to_nothing, "a symbolic link stands in its place"},
      {to_a_file, "a symbolic link stands in its place"},
  };
  for (const auto& [file, reason] : cases) {
    auto lock = FileLock::try_acquire(file);
    ASSERT_FALSE(lock.ok()) << file;
    EXPECT_EQ(lock.error().chain(), "failed to open lock file " + file.string() + ": " + reason);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nothing"));
}

}  // namespace
}  // namespace brovanthe::platform
