#include "remote_gateway/command_resume_id.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(CommandResumeIdTest, TheTokenAfterTheFirstResumeKeyword) {
  struct Case {
    const char* command;
    std::optional<std::string> id;
  };
  const Case cases[] = {
      {"codex --flag resume abc-1", "abc-1"},
      {"codex RESUME Abc", "Abc"},
      {"codex ReSuMe x y", "x"},
      {"codex resume", std::nullopt},
      {"codex", std::nullopt},
      {"", std::nullopt},
      {"codex resume first resume second", "first"},
      {"codex  \t resume \n  spaced  ", "spaced"},
      {"codex\u3000resume\u00a0wide", "wide"},             // ideographic and no-break spaces separate
      {"codex resumes x", std::nullopt},                   // exactly the keyword
      {"codex résume x", std::nullopt},                    // ASCII case folding only
      {"codex resume \xff\xfe", std::string("\xff\xfe")},  // bytes that are not UTF-8 stay in the token
  };
  for (const auto& c : cases) EXPECT_EQ(command_resume_id(c.command), c.id) << "command: " << c.command;
}

}  // namespace
}  // namespace brovanthe
