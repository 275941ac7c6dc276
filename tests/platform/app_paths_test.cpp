#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "test_support/scoped_env.h"

namespace brovanthe::platform {
namespace {

struct DataDirCase {
  const char* name;
  std::optional<std::string> appdata, xdg_data_home, home;
  std::optional<std::string> expected;
};

TEST(AppDataDir, FollowsTheFallbackOrder) {
  const DataDirCase cases[] = {
      {"appdata wins", "/a", "/x", "/h", "/a/brovanthe"},
      {"empty appdata skipped", "", "/x", "/h", "/x/brovanthe"},
      {"relative xdg skipped", std::nullopt, "rel", "/h", "/h/.local/share/brovanthe"},
      {"home last", std::nullopt, std::nullopt, "/h", "/h/.local/share/brovanthe"},
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    test_support::ScopedEnv env({{"APPDATA", c.appdata}, {"XDG_DATA_HOME", c.xdg_data_home}, {"HOME", c.home}});
    auto dir = app_data_dir();
    std::optional<std::string> actual;
    if (dir) actual = dir->string();
    EXPECT_EQ(actual, c.expected) << c.name;
  }
}

TEST(HomeDir, PrefersUserProfile) {
  {
    test_support::ScopedEnv env({{"USERPROFILE", "/profile"}, {"HOME", "/home/u"}});
    EXPECT_EQ(home_dir(), std::filesystem::path("/profile"));
  }
  {
    test_support::ScopedEnv env({{"USERPROFILE", std::nullopt}, {"HOME", "/home/u"}});
    EXPECT_EQ(home_dir(), std::filesystem::path("/home/u"));
  }
}

TEST(ExecutableDir, IsTheFolderOfThisTestBinary) {
  auto dir = executable_dir();
  ASSERT_TRUE(dir.has_value());
  EXPECT_TRUE(std::filesystem::exists(*dir / "platform_tests"));
}

}  // namespace
}  // namespace brovanthe::platform
