/*
 * Pins the text made from an Error: the outermost message first and, only where there is a cause,
 * a blank line and the causes numbered from 0.
 */
#include "app/program/fatal_error_text.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(FatalErrorText, NamesTheErrorThenEachCause) {
  struct Case {
    const char* name;
    Error error;
    const char* text;
  };
  // The second argument of Error is its cause, so "no port" is the innermost and comes last.
  const Case cases[] = {
      {"no cause", Error("failed to build server window icon: bad size"),
       "Error: failed to build server window icon: bad size\n"},
      {"a chain",
       Error("failed to start remote gateway", Error("invalid listen address bad", Error("no port"))),
       "Error: failed to start remote gateway\n"
       "\n"
       "Caused by:\n"
       "    0: invalid listen address bad\n"
       "    1: no port\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(fatal_error_text(c.error), c.text) << c.name;
}

}  // namespace
}  // namespace brovanthe
