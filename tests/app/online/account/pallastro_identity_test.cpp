/*
 * Stores a machine's Pallastro identity as JSON in a temporary directory and reads it back. One
 * test fixes the saved bytes, file mode and round trip; the other feeds hand-written texts to the
 * reader. The reader's result has two layers: an error for a file it refuses, and an empty
 * optional for one that does not exist.
 */
#include "app/online/account/pallastro_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::read_file;
using test_support::TempDir;

void write(const std::filesystem::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(PallastroIdentityTest, IsWrittenPrettyInDeclaredOrderOwnerOnly) {
  TempDir data;
  const auto file = data.path() / "nested" / "brovanthe" / "pallastro_identity.json";
  // The quote and the newline in the name must come out escaped, the non-ASCII letter as plain
  // UTF-8.
  const PallastroIdentity identity{"0f8fad5b-d9cb-469f-a165-70867728950e", "Büro \"7\"\n", "m-1", ""};
  ASSERT_TRUE(save_pallastro_identity(file, identity));
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"machine_id\": \"0f8fad5b-d9cb-469f-a165-70867728950e\",\n"
            "  \"machine_name\": \"Büro \\\"7\\\"\\n\",\n"
            "  \"member_id\": \"m-1\",\n"
            "  \"token\": \"\"\n"
            "}");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const auto read = read_pallastro_identity(file);
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ(**read, identity);
}

TEST(PallastroIdentityTest, ReadsStrictlyAndTellsUsableFromNot) {
  struct Case {
    std::string text;
    // "usable", "unusable" (read, but no id or token), or "unreadable".
    std::string outcome;
  };
  // Blank is not empty: a token of three spaces is usable, "" is not. machine_name may be left out
  // but not be null.
  const Case cases[] = {
      {R"({"machine_id":"m","machine_name":"n","member_id":"x","token":"t"})", "usable"},
      {R"({"machine_id":"m","member_id":"x","token":"t","other":[1]})", "usable"},
      {R"( {"machine_id":"m","member_id":"x","token":"   "} )", "usable"},
      {R"({"machine_id":"m","member_id":"x","token":""})", "unusable"},
      {R"({"machine_id":"","member_id":"x","token":"t"})", "unusable"},
      {R"({"machine_id":"m","token":"t"})", "unreadable"},
      {R"({"machine_id":"m","machine_name":null,"member_id":"x","token":"t"})", "unreadable"},
      {R"({"machine_id":"m","member_id":"x","token":5})", "unreadable"},
      {R"({"machine_id":"m","machine_id":"m","member_id":"x","token":"t"})", "unreadable"},
      {R"({"machine_id":"m","member_id":"x","token":"t"} {})", "unreadable"},
      {"{\"machine_id\":\"m\xff\",\"member_id\":\"x\",\"token\":\"t\"}", "unreadable"},
      {"", "unreadable"},
  };
  TempDir data;
  const auto file = data.path() / "pallastro_identity.json";
  for (const Case& c : cases) {
    write(file, c.text);
    const auto read = read_pallastro_identity(file);
    // Calling usable() without has_value() relies on the file having just been written.
    const std::string outcome = !read ? "unreadable" : (*read)->usable() ? "usable" : "unusable";
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
  std::filesystem::remove(file);
  // A missing file is a success without a value, so callers can tell it from a damaged one.
  const auto missing = read_pallastro_identity(file);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
}

}  // namespace
}  // namespace brovanthe
