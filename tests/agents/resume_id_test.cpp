/*
 * Runs accepted_resume_id over one table, each row pairing an optional raw id with the id expected
 * back, or with nothing when the id is refused.
 */
#include "agents/resume_id.h"

#include <gtest/gtest.h>

namespace brovanthe::agents {
namespace {

TEST(ResumeIdTest, OnlyPlainIdsReachTheCommandLine) {
  struct Case {
    const char* name;
    std::optional<std::string> id;
    std::optional<std::string> accepted;
  };
  // The NUL row gives its length of 3, because a string made from the bare literal would end at
  // "a".
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt},
      {"blank", " \t ", std::nullopt},
      {"trimmed", " 0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b\n", "0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"},
      {"every allowed character", "Az09._:-", "Az09._:-"},
      {"128 characters", std::string(128, 'a'), std::string(128, 'a')},
      {"129 characters", std::string(129, 'a'), std::nullopt},
      {"an option", "--config=/tmp/evil", std::nullopt},
      {"a short option", "-x", std::nullopt},
      {"shell characters", "a;rm -rf", std::nullopt},
      {"inner blank", "a b", std::nullopt},
      {"non-ASCII letter", "caf\xC3\xA9", std::nullopt},
      {"NUL byte", std::string("a\0b", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> id;
    // An absent id stays nullopt instead of becoming an empty view.
    if (c.id) id = *c.id;
    EXPECT_EQ(accepted_resume_id(id), c.accepted) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe::agents
