/*
 * Checks how a child's environment is put together from inherited entries, an overlay of name and
 * value pairs, and the fixed terminal variables, in that order of increasing strength. Results are
 * compared as whole lists, so the place of each entry counts as much as its value. Pairs that
 * can't be represented as NAME=value are refused with an error, and lookup of a single value is
 * tested separately.
 */
#include "platform/child_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brovanthe::platform {
namespace {

using Entries = std::vector<std::string>;
using Overlay = std::vector<std::pair<std::string, std::string>>;

TEST(ChildEnvironment, OverlayAndTerminalVariablesOverTheInheritedOnes) {
  struct Case {
    const char* name;
    Entries inherited;
    Overlay overlay;
    Entries expected;
  };
  // A name keeps the place where it first appears, and later values overwrite it there. In the
  // second case A=1 becomes A=2 in place, B is added once as x and then turned into y=z, and TERM
  // and COLORTERM follow. LANG=C.UTF-8 comes in only when LANG, LC_ALL and LC_CTYPE are each unset
  // or empty; an empty LANG is filled where it stands.
  const Case cases[] = {
      {"terminal variables replace inherited ones in place",
       {"HOME=/home/u", "TERM=dumb", "LANG=de_DE.UTF-8"},
       {},
       {"HOME=/home/u", "TERM=xterm-256color", "LANG=de_DE.UTF-8", "COLORTERM=truecolor"}},
      {"a later overlay pair wins, in the name's first place",
       {"A=1"},
       {{"B", "x"}, {"A", "2"}, {"B", "y=z"}},
       {"A=2", "B=y=z", "TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}},
      {"the overlay cannot change TERM or COLORTERM",
       {},
       {{"TERM", "vt100"}, {"COLORTERM", "no"}, {"LANG", "C"}},
       {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C"}},
      {"LC_ALL from the overlay keeps LANG away",
       {},
       {{"LC_ALL", "en_GB.UTF-8"}},
       {"LC_ALL=en_GB.UTF-8", "TERM=xterm-256color", "COLORTERM=truecolor"}},
      {"inherited LC_CTYPE keeps LANG away",
       {"LC_CTYPE=ja_JP.UTF-8"},
       {},
       {"LC_CTYPE=ja_JP.UTF-8", "TERM=xterm-256color", "COLORTERM=truecolor"}},
      {"empty locale variables do not count",
       {"LANG=", "LC_ALL="},
       {{"LC_CTYPE", ""}},
       {"LANG=C.UTF-8", "LC_ALL=", "LC_CTYPE=", "TERM=xterm-256color", "COLORTERM=truecolor"}},
      {"inherited entries without a name are dropped",
       {"=C:=C:\\", "junk"},
       {},
       {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}},
  };
  for (const Case& c : cases) {
    auto environment = child_environment(c.inherited, c.overlay);
    ASSERT_TRUE(environment.ok()) << c.name << ": " << environment.error().chain();
    EXPECT_EQ(*environment, c.expected) << c.name;
  }
}

TEST(ChildEnvironment, OverlayPairsThatWouldReachTheChildAlteredAreRefused) {
  struct Case {
    std::string name;
    std::string value;
    std::string message;
  };
  // The strings with a NUL byte are given their length of 3, since a string built from the bare
  // literal would end at the NUL and become a plain, valid "A" or "x".
  const Case cases[] = {
      {"", "x", "invalid environment variable name ``"},
      {"A=B", "x", "invalid environment variable name `A=B`"},
      {std::string("A\0B", 3), "x", "invalid environment variable name `" + std::string("A\0B", 3) + "`"},
      {"A", std::string("x\0y", 3), "the value of environment variable `A` holds a NUL byte"},
  };
  for (const Case& c : cases) {
    // A valid inherited entry and a valid pair stand before the bad one: a single bad pair fails
    // the whole call and isn't just left out.
    auto environment = child_environment({"KEEP=1"}, {{"SET", "1"}, {c.name, c.value}});
    ASSERT_FALSE(environment.ok()) << c.message;
    EXPECT_EQ(environment.error().message(), c.message);
  }
}

TEST(ChildEnvironment, ValuesAreFoundByWholeName) {
  // PATHS comes first, so a lookup that matched only the beginning of a name would return /wrong.
  // An empty value is found as "", which differs from a name that isn't there.
  Entries environment = {"PATHS=/wrong", "PATH=/usr/bin:/bin", "EMPTY="};
  EXPECT_EQ(environment_value(environment, "PATH"), "/usr/bin:/bin");
  EXPECT_EQ(environment_value(environment, "EMPTY"), "");
  EXPECT_EQ(environment_value(environment, "PAT"), std::nullopt);
}

}  // namespace
}  // namespace brovanthe::platform
