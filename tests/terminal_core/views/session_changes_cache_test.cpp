#include "terminal_core/views/session_changes_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brovanthe {
namespace {

using Render = std::shared_ptr<const TerminalSnapshot>;

Render render(const std::string& text) {
  TerminalSnapshot snapshot;
  snapshot.plain_text = text;
  return std::make_shared<const TerminalSnapshot>(std::move(snapshot));
}

std::optional<std::string> arrow_form(const TerminalSnapshot& base, const TerminalSnapshot& now) {
  if (base.plain_text == now.plain_text) return std::nullopt;
  return base.plain_text + "->" + now.plain_text;
}
std::optional<std::string> plus_form(const TerminalSnapshot& base, const TerminalSnapshot& now) {
  return base.plain_text + "+" + now.plain_text;
}

TEST(SessionChangesCacheTest, WatchersOfOneBaseShareOneWrite) {
  SessionChangesCache cache;
  const Render base = render("a");
  const Render now = render("b");
  const auto first = cache.changes(base, now, &arrow_form);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "a->b");
  EXPECT_EQ(cache.changes(base, now, &arrow_form), first) << "the same bytes, not a copy";

  struct Case {
    const char* name;
    Render base;
    Render now;
    ChangesWriter form;
    std::optional<std::string> expected;
  };
  const Render equal_text = render("a");
  const Case cases[] = {
      {"another base of equal text is another render", equal_text, now, &arrow_form, "a->b"},
      {"another form", base, now, &plus_form, "a+b"},
      {"another target", base, render("c"), &arrow_form, "a->c"},
      {"nothing changed", base, render("a"), &arrow_form, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto bytes = cache.changes(c.base, c.now, c.form);
    if (!c.expected) {
      EXPECT_FALSE(bytes) << c.name;
      continue;
    }
    ASSERT_TRUE(bytes) << c.name;
    EXPECT_EQ(*bytes, *c.expected) << c.name;
    EXPECT_NE(bytes, first) << c.name;
  }
}

// Renders are known by their pointers: a render gone and another made at the same address must not
// be taken for it.
TEST(SessionChangesCacheTest, ARenderGoneIsNeverTakenForANewOne) {
  SessionChangesCache cache;
  const Render now = render("now");
  for (int i = 0; i < 100; ++i) {
    const std::string text = "base " + std::to_string(i);
    const auto bytes = cache.changes(render(text), now, &arrow_form);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(*bytes, text + "->now");
  }
}

TEST(SessionChangesCacheTest, AskersAtOnceWaitForTheOneWrite) {
  SessionChangesCache cache;
  const Render base = render("a");
  const Render now = render("b");
  std::vector<std::thread> askers;
  std::vector<std::shared_ptr<const std::string>> written(8);
  for (std::size_t i = 0; i < written.size(); ++i)
    askers.emplace_back([&, i] { written[i] = cache.changes(base, now, &arrow_form); });
  for (auto& asker : askers) asker.join();
  for (const auto& bytes : written) EXPECT_EQ(bytes, written[0]);
}

}  // namespace
}  // namespace brovanthe
