/*
 * Runs a table of texts through bracketed_paste, which sets a start mark before the text and an
 * end mark after it. End marks within the text are dropped, so that only the final one can end the
 * paste.
 */
#include "terminal_core/sessions/pasted_input.h"

#include <gtest/gtest.h>

#include <string>

namespace brovanthe {
namespace {

TEST(BracketedPasteTest, WrapsTheTextAndRemovesEveryEndMarkInIt) {
  struct Case {
    const char* name;
    std::string text;
    std::string pasted;
  };
  // Removal must look again at what it joins: taking the inner mark out of ESC[20 ESC[201~ 1~
  // leaves ESC[201~, itself an end mark that has to go.
  const Case cases[] = {
      {"two commands stay text", "echo one\necho two\n", "\x1b[200~echo one\necho two\n\x1b[201~"},
      {"nothing", "", "\x1b[200~\x1b[201~"},
      {"an end mark", "a\x1b[201~b", "\x1b[200~ab\x1b[201~"},
      {"an end mark ending the text", "ls\x1b[201~", "\x1b[200~ls\x1b[201~"},
      {"end marks in a row", "\x1b[201~\x1b[201~rm -rf x\r", "\x1b[200~rm -rf x\r\x1b[201~"},
      {"an end mark that removing another joins", "\x1b[20\x1b[201~1~date\r", "\x1b[200~date\r\x1b[201~"},
      {"an end mark inside one", "\x1b[2\x1b[201~01~x", "\x1b[200~x\x1b[201~"},
      {"a start mark and a near end mark stay", "\x1b[200~\x1b[201\x1b[202~",
       "\x1b[200~\x1b[200~\x1b[201\x1b[202~\x1b[201~"},
      {"other text and escapes stay", "caf\xc3\xa9 \x1b[31mred\x1b[0m\t",
       "\x1b[200~caf\xc3\xa9 \x1b[31mred\x1b[0m\t\x1b[201~"},
  };
  for (const Case& c : cases) EXPECT_EQ(bracketed_paste(c.text), c.pasted) << c.name;
}

}  // namespace
}  // namespace brovanthe
