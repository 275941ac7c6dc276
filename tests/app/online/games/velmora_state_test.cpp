/*
 * Checks how the signed-in user is read from, saved to and removed from a small JSON file. Reading
 * does not fail towards the caller: a missing or unusable file gives an empty user, and the
 * unusable one is also logged. Saving and forgetting do report their outcome.
 */
#include "app/online/games/velmora_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/log_targets.h"
#include "test_support/folder_contents.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

TEST(VelmoraStateTest, ReadsTheObjectAndArrayFormsAndTakesAnythingElseAsSignedOut) {
  struct Case {
    const char* text;
    VelmoraState state;
  };
  // The object form may lack a member, but the array form needs both. A value of the wrong type or
  // a repeated key spoils the whole file, so "Ada" is dropped along with the numeric id.
  const Case cases[] = {
      {R"({"user_id":"u1","user_name":"Ada"})", {"u1", "Ada"}},
      {R"({"user_id":"u1"})", {"u1", ""}},
      {R"({"user_name":"Ada","extra":[1,2]})", {"", "Ada"}},
      {R"(["u1","Ada"])", {"u1", "Ada"}},
      {R"({"user_id":7,"user_name":"Ada"})", {}},
      {R"({"user_id":"u1","user_id":"u2"})", {}},
      {R"(["u1"])", {}},
      {R"(["u1",2])", {}},
      {"not json", {}},
      {"", {}},
  };
  test_support::TempDir dir;
  const auto file = dir.path() / "velmora-state.json";
  for (const auto& [text, state] : cases) {
    std::ofstream(file, std::ios::trunc) << text;
    const VelmoraState read = load_velmora_state(file);
    EXPECT_EQ(read.user_id, state.user_id) << text;
    EXPECT_EQ(read.user_name, state.user_name) << text;
  }
  EXPECT_EQ(load_velmora_state(dir.path() / "missing.json").user_id, "");
}

TEST(VelmoraStateTest, AnUnusableFileIsLoggedOncePerCauseNotAtEveryRead) {
  test_support::TempDir dir;
  const auto file = dir.path() / "velmora-state.json";
  // The capture has to be in place before the first read, as a cause that has been logged is not
  // logged again.
  test_support::LogCapture errors(log_targets::kGames, spdlog::level::err);

  EXPECT_EQ(load_velmora_state(file).user_id, "") << "a missing file is nobody signed in, no failure";
  EXPECT_TRUE(errors.messages().empty());

  std::ofstream(file) << "{\"user_id\":";
  for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(load_velmora_state(file).user_id, "");
  // A folder at the same path is a second cause, so six failed reads give two lines.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(load_velmora_state(file).user_id, "");

  const auto lines = errors.messages();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  for (const auto& line : lines) {
    EXPECT_TRUE(line.starts_with("Velmora user signed out: failed to read " + file.string() + ": ")) << line;
  }
}

TEST(VelmoraStateTest, SavesTheIndentedFormForTheOwnerOnlyAndForgetsIt) {
  test_support::TempDir dir;
  const auto file = dir.path() / "data" / "velmora-state.json";
  // The "data" folder does not exist yet; saving creates it.
  ASSERT_TRUE(save_velmora_state(file, {"ada@example.com", "Ada \"Lovelace\""}));
  EXPECT_EQ(test_support::read_file(file),
            "{\n  \"user_id\": \"ada@example.com\",\n  \"user_name\": \"Ada \\\"Lovelace\\\"\"\n}");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(load_velmora_state(file).user_name, "Ada \"Lovelace\"");

  EXPECT_EQ(velmora_user_json({"ada@example.com", ""}),
            (nlohmann::json{{"id", "ada@example.com"}, {"name", ""}}));
  // A blank id means nobody is signed in, even when a name is present.
  EXPECT_TRUE(velmora_user_json({" \t", "Ada"}).is_null());

  ASSERT_TRUE(forget_velmora_state(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(forget_velmora_state(file)) << "nothing to forget is no failure";
}

}  // namespace
}  // namespace brovanthe
