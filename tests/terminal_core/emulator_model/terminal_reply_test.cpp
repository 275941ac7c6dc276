/*
 * Checks the filter that decides whether a terminal reply may be sent. A reply passes when the
 * whole string is one complete answer of an accepted form, with numbers, colour values or fixed
 * marks as its content. The refused rows are mostly near misses of accepted ones: a missing
 * terminator, trailing text, a second answer or another command number.
 */
#include "terminal_core/emulator_model/terminal_reply.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(TerminalReplyTest, OnlyNumericAnswersMayBeSent) {
  struct Case {
    const char* name;
    std::string_view reply;
    bool sendable;
  };
  // Both the 7-bit and the 8-bit introducers must be accepted. The 8-bit literals are split
  // because a hex escape takes in all hex digits that follow: "\x9b1" would be read as one escape
  // that is too large. The same colour value passes under command 11 and fails under 52, so the
  // number matters as much as the payload.
  const Case cases[] = {
      {"cursor position", "\x1b[12;40R", true},
      {"cursor position, private form", "\x1b[?3;4R", true},
      {"status", "\x1b[0n", true},
      {"primary device attributes", "\x1b[?1;2c", true},
      {"secondary device attributes", "\x1b[>0;100;0c", true},
      {"mode report", "\x1b[?2026;0$y", true},
      {"8-bit CSI",
       "\x9b"
       "1;1R",
       true},
      {"SGR report", "\x1bP1$r4:3;38:2:255:1:2;48:5:200m\x1b\\", true},
      {"empty SGR report", "\x1bP1$rm\x1b\\", true},
      {"scroll region report", "\x1bP1$r1;24r\x1b\\", true},
      {"cursor style report", "\x1bP1$r1 q\x1b\\", true},
      {"protection report", "\x1bP1$r2\"q\x1b\\", true},
      {"8-bit setting report",
       "\x90"
       "1$r1;80s\x9c",
       true},
      {"unknown setting", "\x1bP0$r\x1b\\", true},
      {"colour report", "\x1b]11;rgb:0000/0000/0000\x1b\\", true},
      {"palette colour report, BEL", "\x1b]4;255;rgb:ffff/6b6b/6b6b\x07", true},

      {"title report", "\x1b]lmy title\x1b\\", false},
      {"icon title report", "\x1b]Lmy icon\x1b\\", false},
      {"colour report with text", "\x1b]11;rgb:0000/0000/0000;ls\r\x1b\\", false},
      {"report of another command", "\x1b]52;rgb:0000/0000/0000\x07", false},
      {"unterminated colour report", "\x1b]10;rgb:0000/0000/0000", false},
      {"window size report", "\x1b[8;24;80t", false},
      {"unknown setting echoed back", "\x1bP0$rabc\x1b\\", false},
      {"text in a setting report", "\x1bP1$r\r\nrm -rf ~\r\x1b\\", false},
      {"capability report", "\x1bP1+r544e=787465726d\x1b\\", false},
      {"text after an answer", "\x1b[1;1Rls\r", false},
      {"two answers in one", "\x1b[1;1R\x1b[?1;2c", false},
      {"unterminated setting report", "\x1bP1$r1;31m", false},
      {"plain text", "echo hi\r", false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_sendable_terminal_reply(c.reply), c.sendable) << c.name;
}

}  // namespace
}  // namespace brovanthe
