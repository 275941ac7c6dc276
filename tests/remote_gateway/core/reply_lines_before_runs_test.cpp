#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "protocol/terminal_view_changes.h"
#include "remote_gateway/core/terminal_reply_text.h"
#include "terminal_core/views/session_views.h"

namespace brovanthe {
namespace {

// A screen of 20 columns and 8 rows with colours (16, 256 and true), bold,
// italic, underlined, struck and inverse text, wide characters, combining
// marks, a wrapped line, a line wrapped early for a wide character, a
// coloured erase to the line's end and the cursor on a blank.
const std::string kScreen =
#include "fixtures/reply_screen_bytes.inc"
    ;

// The lines of the `terminal` reply to that screen as the gateway wrote them
// before views were written as runs, one line of JSON each: captured from
// the reply writer of commit 8ed76cc (cells, with the strikeout mark), fed
// the same bytes.
std::vector<nlohmann::json> lines_before_runs() {
  std::ifstream file(BROVANTHE_GATEWAY_FIXTURES_DIR "/reply_lines_before_runs.jsonl");
  std::vector<nlohmann::json> lines;
  std::string text;
  while (std::getline(file, text)) lines.push_back(nlohmann::json::parse(text));
  return lines;
}

std::unique_ptr<SessionViews> views_of_the_screen() {
  TerminalEmulator emulator(20, 8);
  emulator.feed(kScreen);
  return std::make_unique<SessionViews>(std::move(emulator), SessionInfo{});
}

// Replies to `snapshot` and the HTTP routes that return a snapshot write
// every line as cells, exactly as before views were written as runs; only
// pushed views write runs.
TEST(ReplyLinesBeforeRunsTest, RepliesWriteTheCellsTheGatewayWroteBefore) {
  const std::vector<nlohmann::json> expected = lines_before_runs();
  ASSERT_EQ(expected.size(), 11U);
  const std::unique_ptr<SessionViews> views = views_of_the_screen();
  const TerminalSnapshot window = views->render(std::nullopt, std::nullopt);
  const std::string reply = terminal_message_text(window);
  const struct {
    const char* name;
    nlohmann::json snapshot;
  } replies[] = {
      {"terminal reply", nlohmann::json::parse(reply)["terminal"]},
      {"HTTP route's body", nlohmann::json::parse(snapshot_json_in(reply))},
      {"reply from the cached tail",
       nlohmann::json::parse(terminal_message_text(*views->cached_tail(expected.size())))["terminal"]},
  };
  for (const auto& r : replies) {
    const nlohmann::json& lines = r.snapshot["lines"];
    ASSERT_EQ(lines.size(), expected.size()) << r.name;
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(lines[i], expected[i]) << r.name << ", line " << i;
  }

  const nlohmann::json pushed = nlohmann::json::parse(view_message_text(window))["view"];
  for (const nlohmann::json& line : pushed["lines"]) {
    EXPECT_TRUE(line.contains("runs")) << line;
    EXPECT_FALSE(line.contains("cells")) << line;
  }
}

}  // namespace
}  // namespace brovanthe
