#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <optional>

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

TEST(FileLockTest, TryAcquireFailsWhenTheLockFileCannotBeOpened) {
  test_support::TempDir dir;
  auto lock = FileLock::try_acquire(dir.path() / "missing" / "data.lock");
  ASSERT_FALSE(lock.ok());
  EXPECT_TRUE(lock.error().message().starts_with("failed to open lock file ")) << lock.error().chain();
}

}  // namespace
}  // namespace brovanthe::platform
