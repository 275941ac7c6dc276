/*
 * Resolves folders made in a temporary directory, directly and through links, and checks that a
 * path with an embedded NUL gives an error.
 */
#include "terminal_core/sessions/session_folder.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

// Names that are path prefixes elsewhere are plain folder names here, kept as
// they are; links are resolved.
TEST(SessionFolderTest, ResolvesToTheRealFolderKeepingItsName) {
  test_support::TempDir temp;
  // The temporary path may itself run through a link, so the expected paths are built from its
  // resolved form.
  const auto real = std::filesystem::canonical(temp.path());
  for (const char* name : {"plain", R"(\\?\C:\x)", R"(\\?\UNC\server\share)"}) {
    std::filesystem::create_directory(real / name);
    std::filesystem::create_directory_symlink(real / name, real / (std::string(name) + "-link"));
    for (const auto& requested : {real / name, real / (std::string(name) + "-link")}) {
      auto resolved = resolve_session_folder(requested);
      ASSERT_TRUE(resolved.ok()) << requested;
      EXPECT_EQ(*resolved, real / name) << requested;
    }
  }
}

TEST(SessionFolderTest, RefusesAPathHoldingANul) {
  test_support::TempDir temp;
  std::string text = temp.path().string();
  // The length of 11 keeps the leading NUL. System calls would stop there and find the existing
  // folder, so the refusal needs its own check.
  text += std::string("\0/elsewhere", 11);
  const auto resolved = resolve_session_folder(std::filesystem::path(text));
  ASSERT_FALSE(resolved.ok());
  EXPECT_NE(resolved.error().message().find("holds a NUL character"), std::string::npos);
}

}  // namespace
}  // namespace brovanthe
