/*
 * Checks how errors stack context and how a result carries either a value or an error.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include "base/result.h"

namespace brovanthe {
namespace {

TEST(Error, KeepsOutermostMessageApartFromItsCauses) {
  // Each context call wraps the error so far, so the last text added is the outermost message and
  // chain reads from there down to the root.
  Error error = Error("No such file or directory")
                    .context("failed to read config at agent.toml")
                    .context("startup failed");
  EXPECT_EQ(error.message(), "startup failed");
  EXPECT_EQ(error.chain(), "startup failed: failed to read config at agent.toml: No such file or directory");
  ASSERT_NE(error.cause(), nullptr);
  EXPECT_EQ(error.cause()->message(), "failed to read config at agent.toml");
  // Two steps down is the root error, which has no cause.
  EXPECT_EQ(error.cause()->cause()->cause(), nullptr);
}

TEST(Result, HoldsEitherValueOrError) {
  Result<int> value = 42;
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 42);

  Result<int> failure = Error("boom");
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().message(), "boom");

  Result<void> done = Ok{};
  EXPECT_TRUE(done.ok());
  Result<void> failed = Error("nope");
  EXPECT_EQ(failed.error().message(), "nope");
}

}  // namespace
}  // namespace brovanthe
