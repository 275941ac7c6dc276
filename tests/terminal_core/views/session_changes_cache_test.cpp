/*
 * Checks that the changes between two views are written once for each base, target and form, and
 * that later askers get the same string object. Comparing the returned pointers shows whether
 * bytes were shared, while comparing the strings shows what was written. The two writers join the
 * texts of base and target with different signs, so the expected bytes name all three parts of the
 * key.
 */
#include "terminal_core/views/session_changes_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brovanthe {
namespace {

using View = std::shared_ptr<const TerminalSnapshot>;

// Makes a new object on each call, so views of equal text still differ by pointer.
View view_of(const std::string& text) {
  TerminalSnapshot snapshot;
  snapshot.plain_text = text;
  return std::make_shared<const TerminalSnapshot>(std::move(snapshot));
}

std::optional<std::string> arrow_form(const TerminalSnapshot& base, const TerminalSnapshot& now) {
  // Equal texts give no bytes at all, not an empty string: "a" to "a" is nullopt, "a" to "b" is
  // "a->b".
  if (base.plain_text == now.plain_text) return std::nullopt;
  return base.plain_text + "->" + now.plain_text;
}
std::optional<std::string> plus_form(const TerminalSnapshot& base, const TerminalSnapshot& now) {
  return base.plain_text + "+" + now.plain_text;
}

TEST(SessionChangesCacheTest, WatchersOfOneBaseShareOneWrite) {
  SessionChangesCache cache;
  const View base = view_of("a");
  const View now = view_of("b");
  const auto first = cache.changes(base, now, &arrow_form);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "a->b");
  EXPECT_EQ(cache.changes(base, now, &arrow_form), first) << "the same bytes, not a copy";

  struct Case {
    const char* name;
    View base;
    View now;
    ChangesWriter form;
    std::optional<std::string> expected;
  };
  const View equal_text = view_of("a");
  const Case cases[] = {
      {"another base of equal text is another view", equal_text, now, &arrow_form, "a->b"},
      {"another form", base, now, &plus_form, "a+b"},
      {"another target", base, view_of("c"), &arrow_form, "a->c"},
      {"nothing changed", base, view_of("a"), &arrow_form, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto bytes = cache.changes(c.base, c.now, c.form);
    if (!c.expected) {
      EXPECT_FALSE(bytes) << c.name;
      continue;
    }
    ASSERT_TRUE(bytes) << c.name;
    EXPECT_EQ(*bytes, *c.expected) << c.name;
    // `first` is still held here, so its address cannot be reused and a different pointer proves a
    // separate string, even where the text is "a->b" again.
    EXPECT_NE(bytes, first) << c.name;
  }
}

// Views are known by their pointers: a view gone and another made at the same address must not
// be taken for it.
TEST(SessionChangesCacheTest, AViewGoneIsNeverTakenForANewOne) {
  SessionChangesCache cache;
  const View now = view_of("now");
  for (int i = 0; i < 100; ++i) {
    const std::string text = "base " + std::to_string(i);
    // The test keeps no pointer to this base after the call, so the next one may be allocated at
    // the same address. A match by bare address would then answer round 1 with "base 0->now".
    const auto bytes = cache.changes(view_of(text), now, &arrow_form);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(*bytes, text + "->now");
  }
}

TEST(SessionChangesCacheTest, AskersAtOnceWaitForTheOneWrite) {
  SessionChangesCache cache;
  const View base = view_of("a");
  const View now = view_of("b");
  std::vector<std::thread> askers;
  // Sized before the threads start: each asker assigns its own element and the vector never
  // reallocates under them.
  std::vector<std::shared_ptr<const std::string>> written(8);
  for (std::size_t i = 0; i < written.size(); ++i)
    askers.emplace_back([&, i] { written[i] = cache.changes(base, now, &arrow_form); });
  for (auto& asker : askers) asker.join();
  for (const auto& bytes : written) EXPECT_EQ(bytes, written[0]);
}

}  // namespace
}  // namespace brovanthe
