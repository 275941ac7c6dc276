#include "app/online/games/game_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;

TEST(GameFolderTest, SlugsAreLowerCaseAsciiWordsJoinedByOneHyphen) {
  const std::pair<const char*, const char*> cases[] = {
      {"spaceinvaders", "spaceinvaders"},
      {"Snake_2 (beta)", "snake-2-beta"},
      {"--Hello__World--", "hello-world"},
      {"Café Noir", "caf-noir"},
      {"2048", "2048"},
      {"Ärger", "rger"},
      {"俄罗斯方块", "game"},
      {"", "game"},
      {"my game", "my-game"},
      {"../../etc", "etc"},
      {"a/b\\c", "a-b-c"},
  };
  for (const auto& [name, slug] : cases) {
    EXPECT_EQ(slugify_game_name(name), slug) << name;
    EXPECT_EQ(slugify_game_name(slug), slug) << "a slug gives itself back: " << slug;
  }
  EXPECT_EQ(velmora_game_dir("/games", "../x"), fs::path("/games/x"));
}

TEST(GameFolderTest, AFolderHasEntriesWhenItListsAnythingAnEmptySubfolderIncluded) {
  test_support::TempDir dir;
  EXPECT_FALSE(dir_has_entries(dir.path() / "missing"));
  EXPECT_FALSE(dir_has_entries(dir.path()));
  fs::create_directory(dir.path() / "empty");
  EXPECT_TRUE(dir_has_entries(dir.path()));
  EXPECT_FALSE(dir_has_entries(dir.path() / "empty"));
}

}  // namespace
}  // namespace brovanthe
