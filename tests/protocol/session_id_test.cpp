/*
 * Pins the texts SessionId::parse accepts, the message of each refusal, and the JSON form. The
 * tables go through a local helper that turns success and failure alike into one string. The last
 * test writes an id, reads it back, and then checks how the two read_json overloads word their
 * errors.
 */
#include "protocol/session_id.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json/compact_json_writer.h"
#include "protocol/session_id_json.h"

namespace brovanthe {
namespace {

constexpr const char* kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

// Gives the canonical text on success and the message on failure, so an input wrongly accepted or
// refused shows up as a plain string mismatch.
std::string parse(std::string_view text) {
  Result<SessionId> id = SessionId::parse(text);
  return id ? id->to_string() : id.error().message();
}

TEST(SessionIdTest, ReadsTheFourFormsInEitherCase) {
  const char* forms[] = {
      "67e55044-10b1-426f-9247-bb680e5fe0c8",
      "67E55044-10B1-426F-9247-BB680E5FE0C8",
      "67e5504410b1426f9247bb680e5fe0c8",
      "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
      "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
      "urn:uuid:67E55044-10B1-426F-9247-BB680E5FE0C8",
  };
  for (const char* form : forms) EXPECT_EQ(parse(form), kCanonical) << form;
}

TEST(SessionIdTest, RefusalsNameTheFirstFault) {
  struct Case {
    std::string text;
    std::string detail;
  };
  // Positions are one-based and count from the start of the whole text, braces and prefix
  // included: `x` is character 36 of its id but stands at 37 after the brace. A bad character is
  // reported before a wrong group count, and the count before a group's length. Text with neither
  // hyphens nor braces is judged by its total length instead.
  const Case cases[] = {
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"67e5504410b1426f9247bb680e5fe0c", "invalid length: expected length 32 for simple format, found 31"},
      {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `U` at 1"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 36"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0cx}", "invalid character: found `x` at 37"},
      {"urn:uuid:67e55044 10b1", "invalid character: found ` ` at 18"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c\xc3\xa9", "invalid character: found `\xc3\xa9` at 36"},
      {"{}", "invalid group count: expected 5, found 1"},
      {"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b-1426f-9247-bb680e5fe0c8", "invalid group length in group 1: expected 4, found 3"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 11"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c8a}", "invalid group length in group 4: expected 12, found 13"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.detail) << c.text;
}

TEST(SessionIdTest, JsonFormIsTheLowerCaseHyphenatedText) {
  const SessionId id = *SessionId::parse("{67E55044-10B1-426F-9247-BB680E5FE0C8}");
  std::string text;
  CompactJsonWriter writer(text);
  write_json(writer, id);
  EXPECT_EQ(text, std::string("\"") + kCanonical + "\"");

  const std::string quoted = "\"" + std::string(kCanonical) + "\"";
  JsonReader in(quoted);
  SessionId read;
  ASSERT_TRUE(read_json(in, read));
  EXPECT_EQ(read, id);

  // A parsed value has no place in a text, so this overload's error carries no position. The
  // reader below adds one: the two quotes of an empty string end at column 2.
  JsonError error;
  EXPECT_FALSE(read_json(nlohmann::json(5), read, error));
  EXPECT_EQ(error.text(), "invalid type: integer `5`, expected a formatted UUID string");
  EXPECT_FALSE(read_json(nlohmann::json("nope"), read, error));
  EXPECT_EQ(error.text(), "UUID parsing failed: invalid character: found `n` at 1");
  JsonReader bad("\"\"");
  EXPECT_FALSE(read_json(bad, read));
  EXPECT_EQ(bad.error().text(),
            "UUID parsing failed: invalid length: expected length 32 for simple format, found 0 at line 1 "
            "column 2");
}

}  // namespace
}  // namespace brovanthe
